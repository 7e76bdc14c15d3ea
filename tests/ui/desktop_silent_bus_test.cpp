// The real window on buses that do not answer, each row of the table one
// way (run-with-bus-mocks.sh): the desktop portal's and logind's names held
// by clients that never answer (RECJOIN_SILENT_DESKTOP=1), or stand-in
// buses and addresses that a client would wait on (RECJOIN_SESSION_BUS,
// RECJOIN_SYSTEM_BUS). The window shows, a join looks and ends as it does
// without a bus, and a window closed mid-join, its calls still unanswered,
// lets its process end at once. The close runs in a child process, this
// same program, so that the test can see that process end. Started as the
// program starts, its buses tried first; on X the program itself is started
// too, and its window must come up.
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QElapsedTimer>
#include <QLabel>
#include <QListWidget>
#include <QProcess>
#include <QRegularExpression>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>

#include "desktop_bus.h"
#include "expected_texts.h"
#include "window_test_support.h"

namespace {

// Set in the child: the folder it joins in.
const char* const CloseMidJoinFolder = "RECJOIN_CLOSE_MID_JOIN";
// How long the process may take to end once its window is closed, its own
// time on the processor and its sleeps counted, not its waits for one (the
// machine's load): a wait on a bus takes 25 s or more; the calls' thread is
// waited for 250 ms at most (the end took 3 to 253 ms with every core busy).
constexpr qint64 EndLimitMs = 1000;
// How long a window may take to come up, and a join of a few blocks to end:
// less than a bus's own wait for an answer (25 s), some seven times what the
// window took with every core busy (3 s at most, the buses' 2 s included).
constexpr int ShowLimitMs = 20000;
constexpr int JoinLimitMs = 20000;
// A process that outlived its window is taken as held after this long.
constexpr int HeldMs = 60000;

// The buses as given to this process, before its start-up set any aside.
QProcessEnvironment GivenBuses;

// What Program printed, run with Arguments.
QString Output(const QString& Program, const QStringList& Arguments) {
    QProcess process;
    process.start(Program, Arguments);
    process.waitForFinished(HeldMs);
    return QString::fromLocal8Bit(process.readAllStandardOutput());
}

// True when the window manager has taken on a window of process Pid.
bool HasManagedWindow(qint64 Pid) {
    static const QRegularExpression id(QStringLiteral("0x[0-9a-f]+"));
    const QString managed =
        Output(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_CLIENT_LIST")});
    for (auto windows = id.globalMatch(managed); windows.hasNext();) {
        const QString pid = Output(QStringLiteral("xprop"), {QStringLiteral("-id"), windows.next().captured(),
                                                             QStringLiteral("_NET_WM_PID")});
        if (pid.trimmed().endsWith(QStringLiteral(" = %1").arg(Pid)))
            return true;
    }
    return false;
}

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

// The time of this process that is not spent waiting for a processor, in
// ns: the clock less the kernel's count of the waits on its run queue.
qint64 OwnTimeNs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    long long running = 0;
    long long waiting = 0;
    if (FILE* stats = std::fopen("/proc/self/schedstat", "r")) {
        if (std::fscanf(stats, "%lld %lld", &running, &waiting) != 2)
            waiting = 0;
        std::fclose(stats);
    }
    return now.tv_sec * 1000000000LL + now.tv_nsec - waiting;
}

// Made first, so gone last: after Qt's own globals, the last of which once
// waited on its bus thread, it says when the process ends.
struct TSayEnd {
    bool Armed = false;
    ~TSayEnd() {
        if (Armed)
            std::printf("ended %lld\n", static_cast<long long>(OwnTimeNs()));
        std::fflush(stdout);
    }
} SayEnd;

// The child: starts a join, says so on standard output, and closes the
// window while the join and the desktop's answers are still to come.
int CloseMidJoin(const QString& Folder) {
    auto window = std::make_unique<TFrmMain>();
    window->show();
    StartJoin(*window, QDir(Folder));
    if (!window->Timer1->isActive())
        return 2;
    std::printf("closing %lld\n", static_cast<long long>(OwnTimeNs()));
    std::fflush(stdout);
    SayEnd.Armed = true;
    window.reset();
    return 0;
}

// The number after Word on a line of Child's output; -1 if none came.
qint64 Stamp(QProcess& Child, const QByteArray& Word) {
    while (!Child.canReadLine() && Child.state() == QProcess::Running)
        Child.waitForReadyRead(HeldMs);
    const QList<QByteArray> words = Child.readLine().trimmed().split(' ');
    return words.size() == 2 && words[0] == Word ? words[1].toLongLong() : -1;
}

} // namespace

class TDesktopSilentBusTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        QApplication::setApplicationName(ApplicationTitle(QApplication::applicationFilePath()));
        // A bus that never answers would hold the test's own questions.
        if (qEnvironmentVariable("RECJOIN_SILENT_DESKTOP") != QStringLiteral("1"))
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
        QVERIFY(QTest::qWaitForWindowExposed(&window, ShowLimitMs));
        const QByteArray expected = StartJoin(window, QDir(dir.path()));
        QVERIFY(window.Timer1->isActive());
        QCOMPARE(window.Label3->text(), QString::fromUtf8(Expected::Joining));
        QTRY_VERIFY_WITH_TIMEOUT(!window.Job->Running() && window.ListBox1->count() == 0 &&
                                     QApplication::activeModalWidget() == nullptr,
                                 JoinLimitMs);
        QCOMPARE(catcher.Texts(), QStringList(QString::fromUtf8(Expected::Complete)));
        QCOMPARE(ReadBytes(dir.filePath("out.mp4")), expected);
        QCOMPARE(window.Label3->text(), QString());
    }

    // The program as a user starts it, on the buses this test was given.
    void TheProgramShowsItsWindow() {
        if (QGuiApplication::platformName() != QStringLiteral("xcb"))
            QSKIP("the window manager is asked on X only");
        QProcess program;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(GivenBuses);
        program.setProcessEnvironment(environment);
        program.setProcessChannelMode(QProcess::ForwardedChannels);
        QElapsedTimer clock;
        clock.start();
        program.start(qEnvironmentVariable("RECJOIN_PROGRAM"), {});
        QVERIFY(program.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(HasManagedWindow(program.processId()), ShowLimitMs);
        qInfo("the window came up after %lld ms", static_cast<long long>(clock.elapsed()));
        program.kill();
        program.waitForFinished();
    }

    void ClosingMidJoinEndsTheProcess() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(GivenBuses);
        environment.insert(CloseMidJoinFolder, dir.path());
        // The leak check at the end is the other tests' business.
        environment.insert("ASAN_OPTIONS", environment.value("ASAN_OPTIONS") + ":detect_leaks=0");
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(child.waitForStarted());
        const qint64 closing = Stamp(child, "closing");
        QVERIFY(closing >= 0);
        QVERIFY2(child.waitForFinished(HeldMs), "the process outlived its window");
        const qint64 ended = Stamp(child, "ended");
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), 0);
        QVERIFY(ended >= closing);
        qInfo("the process ended %lld ms after its window, its own time", (ended - closing) / 1000000);
        QVERIFY2((ended - closing) / 1000000 <= EndLimitMs,
                 qPrintable(QStringLiteral("ended %1 ms after its window").arg((ended - closing) / 1000000)));
    }
};

int main(int argc, char* argv[]) {
    for (const char* name : {"DBUS_SESSION_BUS_ADDRESS", "DBUS_SYSTEM_BUS_ADDRESS", "AT_SPI_BUS_ADDRESS"})
        if (const char* given = std::getenv(name))
            GivenBuses.insert(QString::fromLatin1(name), QString::fromLocal8Bit(given));
    SetAsideSilentBuses();
    QApplication application(argc, argv);
    if (qEnvironmentVariableIsSet(CloseMidJoinFolder))
        return CloseMidJoin(qEnvironmentVariable(CloseMidJoinFolder));
    TDesktopSilentBusTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "desktop_silent_bus_test.moc"
