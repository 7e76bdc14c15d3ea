// Start-up: the window is made (FormCreate runs), shown, and the message loop
// runs until it is closed. No command line, no settings.
#include "UnitMain.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int Show) {
    TFrmMain frmMain;
    if (frmMain.Handle == nullptr)
        return 1;
    frmMain.QuitOnDestroy = true;
    ShowWindow(frmMain.Handle, Show);
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        if (frmMain.DialogKey(message))
            continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return 0;
}
