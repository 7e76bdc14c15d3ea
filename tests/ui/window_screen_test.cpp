// The window on a screen too small for it at its scale: Qt scaled by 2 on a
// 1280 x 800 screen, so 640 x 400 of Qt's pixels, less than the layout's
// 611 x 414 at (192, 107). Run on the offscreen platform with that screen.
#include <QDialog>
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
        QVERIFY(QTest::qWaitForWindowExposed(&window, WaitLimitMs));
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
        QTRY_COMPARE_WITH_TIMEOUT(window.size(), window.minimumSize(), WaitLimitMs);
        for (QWidget* control : QList<QWidget*>{window.ListBox1, window.Button2, window.Label3})
            QVERIFY2(window.rect().contains(control->geometry()), qPrintable(control->objectName()));
    }

    // Every dialog the window opens, Qt's own file dialogs and its message
    // boxes, lies whole inside the available area, as the window does.
    void DialogsOnTheScreen_data() {
        QTest::addColumn<QString>("Dialog");
        QTest::newRow("open dialog") << "open";
        QTest::newRow("save dialog") << "save";
        QTest::newRow("message") << "message";
    }
    void DialogsOnTheScreen() {
        QFETCH(QString, Dialog);
        TFrmMain window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window, WaitLimitMs));
        const QRect area = window.screen()->availableGeometry();
        QRect seen;
        // Looked at once it is up and has taken its size, then dismissed.
        auto inspect = [&seen](QWidget* Up) { seen = Up->frameGeometry(); };
        TMessageCatcher catcher;
        catcher.OnShown = [&] { QTimer::singleShot(0, [&] { inspect(catcher.Messages.last().Box); }); };
        if (Dialog == "message") {
            window.Button2Click(); // too few entries: a message
            QCOMPARE(catcher.Messages.size(), 1);
            seen = catcher.Messages.last().Geometry;
        } else {
            AnswerFileDialog(QString(), [&](QFileDialog* Up) { inspect(Up); });
            if (Dialog == "open") {
                window.Button1Click();
            } else {
                window.AppendFile(QStringLiteral("a.mp4"));
                window.AppendFile(QStringLiteral("b.mp4"));
                window.Button2Click();
            }
        }
        QVERIFY(seen.isValid());
        QVERIFY2(area.contains(seen), qPrintable(QStringLiteral("%1 at %2,%3 %4x%5 is not inside %6x%7")
                                                     .arg(Dialog)
                                                     .arg(seen.x())
                                                     .arg(seen.y())
                                                     .arg(seen.width())
                                                     .arg(seen.height())
                                                     .arg(area.width())
                                                     .arg(area.height())));
    }
};

QTEST_MAIN(TWindowScreenTest)
#include "window_screen_test.moc"
