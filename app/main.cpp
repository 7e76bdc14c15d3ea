// Start-up: the application object, then the one window, then the message
// loop until that window is closed.
#include <QApplication>

#include "UnitMain.h"

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    QApplication::setApplicationName(ApplicationTitle(QApplication::applicationFilePath()));
    TFrmMain frmMain;
    frmMain.show();
    return QApplication::exec();
}
