// Start-up: the window is made (FormCreate runs), takes the files named on
// the command line (Send To names them so), is shown, and the message loop
// runs until it is closed. No settings.
#include "UnitMain.h"

#include <shellapi.h>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int Show) {
    TFrmMain frmMain;
    if (frmMain.Handle == nullptr)
        return 1;
    frmMain.QuitOnDestroy = true;
    int count = 0;
    if (wchar_t** arguments = CommandLineToArgvW(GetCommandLineW(), &count)) {
        if (count > 1)
            frmMain.OpenArguments(std::vector<std::wstring>(arguments + 1, arguments + count));
        LocalFree(arguments);
    }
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
