// The window on a screen too small for it at its scale: Qt scaled by 2 on a
// 1280 x 800 screen, so 640 x 400 of Qt's pixels, less than the layout's
// 611 x 414 at (192, 107). Run on the offscreen platform with that screen.
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QScreen>

#include "layout.h"
#include "window_test_support.h"

class TWindowScreenTest : public QObject {
    Q_OBJECT

private slots:
    void WholeWindowOnTheScreen() {
        QCOMPARE(qgetenv("QT_SCALE_FACTOR"), QByteArray("2"));
        TFrmMain window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QRect area = window.screen()->availableGeometry();
        QCOMPARE(area, QRect(0, 0, 640, 400));
        QVERIFY2(area.contains(window.frameGeometry()), "the window hangs off the screen");
        // Moved only as far as it had to: flush with the right and bottom edges.
        QCOMPARE(window.frameGeometry().right(), area.right());
        QCOMPARE(window.frameGeometry().bottom(), area.bottom());
        QCOMPARE(window.frameGeometry().width(), Layout::Form.Width);

        // Every control whole inside the window, the progress bar included.
        window.ProgressBar1->show();
        for (QWidget* control :
             QList<QWidget*>{window.ListBox1, window.Button1, window.Button2, window.Edit1, window.Button3,
                             window.Label1, window.Label2, window.Label3, window.ProgressBar1})
            QVERIFY2(window.rect().contains(control->geometry()), qPrintable(control->objectName()));

        // Shrinking by hand stops where every control still shows.
        window.resize(200, 100);
        QTRY_COMPARE(window.size(), window.minimumSize());
        for (QWidget* control : QList<QWidget*>{window.ListBox1, window.Button2, window.Label3})
            QVERIFY2(window.rect().contains(control->geometry()), qPrintable(control->objectName()));
    }
};

QTEST_MAIN(TWindowScreenTest)
#include "window_screen_test.moc"
