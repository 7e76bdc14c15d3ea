// Start-up: the application object, then the one window, then the message
// loop until that window is closed.
#include <QApplication>
#include <QIcon>

#include "UnitMain.h"
#include "desktop_bus.h"
#include "qt_translation.h"

int main(int argc, char* argv[]) {
    // Before any file is opened: with a standard descriptor closed, the
    // output would get its number and Qt's warnings would land in the video.
    if (!FileKeepStandardDescriptors())
        return 1;
    // Past a file-size limit a write then fails and the join reports it,
    // rather than the process ending without a word.
    FileIgnoreSizeLimitSignal();
    // Qt reads its own options only before "--"; what follows it are files.
    TCommandLine commandLine(argc, argv);
    // Qt reaches the desktop's buses while it starts, and would wait on one
    // that does not answer.
    SetAsideSilentBuses();
    QApplication application(commandLine.QtCount, argv);
    // Without the catalogue Qt's own texts stay English; the program works all the same.
    LoadQtTranslation();
    QApplication::setApplicationName(ApplicationTitle(QApplication::applicationFilePath()));
    // Lets the desktop match the window to the installed entry and its icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("recjoin"));
    // Every drawn size, so title bars and task bars at any scale get a sharp one.
    QIcon icon;
    for (const int size : {16, 24, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/icons/%1.png").arg(size), QSize(size, size));
    QApplication::setWindowIcon(icon);
    TFrmMain frmMain;
    frmMain.show();
    // What is left once Qt took its own options: files to open, as from a
    // file manager's "Open with".
    frmMain.AddFileArguments(commandLine.Arguments());
    return QApplication::exec();
}
