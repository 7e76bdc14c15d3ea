// The real window on buses where the desktop portal's and logind's names
// are held by clients that never answer, or on buses that themselves never
// answer (RECJOIN_SILENT_DESKTOP=daemons): a join looks and ends as it does
// without a bus, and a window closed mid-join, its holds still unanswered,
// lets its process end at once. The close runs in a child process, this
// same program, so that the test can wait for that process's end.
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QLabel>
#include <QListWidget>
#include <QProcess>
#include <cstdio>
#include <memory>

#include "expected_texts.h"
#include "window_test_support.h"

namespace {

// Set in the child: the folder it joins in.
const char* const CloseMidJoinFolder = "RECJOIN_CLOSE_MID_JOIN";
// How long the process may outlive its window.
constexpr int EndLimitMs = 1000;

// Two segments of several blocks listed, and a join into out.mp4 started
// through the real button and save dialog; returns the bytes it should give.
QByteArray StartJoin(TFrmMain& Window, const QDir& Folder) {
    const QByteArray a = PatternBytes(3 * BlockSize + 10, 1);
    const QByteArray b = PatternBytes(2 * BlockSize, 2);
    WriteBytes(Folder.filePath("seg1.mp4"), a);
    WriteBytes(Folder.filePath("seg2.mp4"), b);
    Window.AppendFile(Folder.filePath("seg1.mp4"));
    Window.AppendFile(Folder.filePath("seg2.mp4"));
    AnswerFileDialog(Folder.filePath("out.mp4"));
    QTest::mouseClick(Window.Button2, Qt::LeftButton);
    return a + b.mid(TJoinJob::SkipBytes);
}

// The child: starts a join, says so on standard output, and closes the
// window while the join and the desktop's answers are still to come.
int CloseMidJoin(const QString& Folder) {
    auto window = std::make_unique<TFrmMain>();
    window->show();
    StartJoin(*window, QDir(Folder));
    if (!window->Timer1->isActive())
        return 2;
    std::puts("closing");
    std::fflush(stdout);
    window.reset();
    return 0;
}

} // namespace

class TDesktopSilentBusTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        QApplication::setApplicationName(ApplicationTitle(QApplication::applicationFilePath()));
        // A bus that never answers would hold the test's own questions.
        if (qEnvironmentVariable("RECJOIN_SILENT_DESKTOP") == QStringLiteral("daemons"))
            return;
        QTRY_VERIFY_WITH_TIMEOUT(QDBusConnection::sessionBus().interface()->isServiceRegistered(
                                     QStringLiteral("org.freedesktop.portal.Desktop")),
                                 30000);
        QTRY_VERIFY_WITH_TIMEOUT(QDBusConnection::systemBus().interface()->isServiceRegistered(
                                     QStringLiteral("org.freedesktop.login1")),
                                 30000);
    }

    void AJoinRunsAsWithoutABus() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        TMessageCatcher catcher;
        TFrmMain window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QByteArray expected = StartJoin(window, QDir(dir.path()));
        QVERIFY(window.Timer1->isActive());
        QCOMPARE(window.Label3->text(), QString::fromUtf8(Expected::Joining));
        QTRY_VERIFY_WITH_TIMEOUT(!window.Job->Running() && window.ListBox1->count() == 0 &&
                                     QApplication::activeModalWidget() == nullptr,
                                 30000);
        QCOMPARE(catcher.Texts(), QStringList(QString::fromUtf8(Expected::Complete)));
        QCOMPARE(ReadBytes(dir.filePath("out.mp4")), expected);
        QCOMPARE(window.Label3->text(), QString());
    }

    void ClosingMidJoinEndsTheProcess() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(CloseMidJoinFolder, dir.path());
        // The leak check at the end is the other tests' business.
        environment.insert("ASAN_OPTIONS", environment.value("ASAN_OPTIONS") + ":detect_leaks=0");
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(child.waitForStarted());
        while (!child.canReadLine() && child.state() == QProcess::Running)
            child.waitForReadyRead(60000);
        QCOMPARE(child.readLine().trimmed(), QByteArray("closing"));
        QVERIFY2(child.waitForFinished(EndLimitMs), "the process outlived its window");
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), 0);
    }
};

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    if (qEnvironmentVariableIsSet(CloseMidJoinFolder))
        return CloseMidJoin(qEnvironmentVariable(CloseMidJoinFolder));
    TDesktopSilentBusTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "desktop_silent_bus_test.moc"
