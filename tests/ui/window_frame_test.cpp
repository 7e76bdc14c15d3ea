// The window under a real window manager on X11, where the frame is known
// only after the first show: the outer rectangle still ends up as the
// layout gives it. Run by run-under-wm.sh on a virtual display.
#include <QWindow>

#include "window_test_support.h"

class TWindowFrameTest : public QObject {
    Q_OBJECT

private slots:
    void OuterSizeOnceTheFrameIsKnown() {
        TFrmMain window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window, WaitLimitMs));
        // The window manager frames the window: without that the test
        // would prove nothing.
        QTRY_VERIFY_WITH_TIMEOUT(!window.windowHandle()->frameMargins().isNull(), WaitLimitMs);
        QTRY_COMPARE_WITH_TIMEOUT(window.frameGeometry(), QRect(192, 107, 611, 414), WaitLimitMs);
        const QMargins frame = window.windowHandle()->frameMargins();
        QCOMPARE(window.size(), QSize(611, 414).shrunkBy(frame));
    }
};

QTEST_MAIN(TWindowFrameTest)
#include "window_frame_test.moc"
