// Start-up: the application object, then the one window, then the message
// loop until that window is closed.
#include <QApplication>
#include <QIcon>

#include "UnitMain.h"

int main(int argc, char* argv[]) {
    // Past a file-size limit a write then fails and the join reports it,
    // rather than the process ending without a word.
    FileIgnoreSizeLimitSignal();
    QApplication application(argc, argv);
    QApplication::setApplicationName(ApplicationTitle(QApplication::applicationFilePath()));
    // Lets the desktop match the window to the installed entry and its icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("recjoin"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/recjoin.png")));
    TFrmMain frmMain;
    frmMain.show();
    return QApplication::exec();
}
