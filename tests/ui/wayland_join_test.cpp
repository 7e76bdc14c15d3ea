// The real window on a Wayland compositor through Qt's Wayland platform, not
// through XWayland: it comes up, takes files, and a join runs through its
// button, save dialog and timer to a byte-exact output.
#include <QGuiApplication>
#include <QListWidget>

#include "expected_texts.h"
#include "window_test_support.h"

namespace {

// A headless compositor has no seat, so no window there is ever activated:
// the shared answerer, which waits for an active dialog, would wait for
// ever. This one answers the save dialog as soon as it is the modal one,
// with Path typed into its name box.
void AnswerSaveDialog(const QString& Path) {
    QTimer::singleShot(0, [Path] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr || !dialog->isVisible()) {
            AnswerSaveDialog(Path);
            return;
        }
        dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(Path);
        auto* buttons = dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
        QTest::mouseClick(buttons->button(QDialogButtonBox::Save), Qt::LeftButton);
    });
}

} // namespace

class TWaylandJoinTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        QApplication::setApplicationName(ApplicationTitle(QApplication::applicationFilePath()));
    }

    void JoinRunsToTheEnd() {
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("wayland"));
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QByteArray a = PatternBytes(2 * BlockSize + 100, 1);
        const QByteArray b = PatternBytes(BlockSize + 40 + 7, 2);
        WriteBytes(dir.filePath("seg1.mp4"), a);
        WriteBytes(dir.filePath("seg2.mp4"), b);
        TMessageCatcher catcher;

        TFrmMain window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window, WaitLimitMs));
        window.AppendFile(dir.filePath("seg1.mp4"));
        window.AppendFile(dir.filePath("seg2.mp4"));
        AnswerSaveDialog(dir.filePath("out.mp4"));
        QTest::mouseClick(window.Button2, Qt::LeftButton);
        QVERIFY(window.Timer1->isActive());
        QTRY_VERIFY_WITH_TIMEOUT(!window.Job->Running() && window.ListBox1->count() == 0 &&
                                     QApplication::activeModalWidget() == nullptr,
                                 WaitLimitMs);
        QCOMPARE(catcher.Texts(), QStringList(QString::fromUtf8(Expected::Complete)));
        QCOMPARE(ReadBytes(dir.filePath("out.mp4")), a + b.mid(Expected::Lead));
    }
};

QTEST_MAIN(TWaylandJoinTest)
#include "wayland_join_test.moc"
