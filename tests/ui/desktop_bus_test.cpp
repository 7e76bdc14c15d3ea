// The real window and the desktop's D-Bus services, mocked: a join shows its
// progress on the dock through the launcher signal (a failed one as urgent
// there), holds sleep off through
// the desktop portal (or logind where there is no portal) from its start to
// its end, and a window closed mid-join gives its hold back.
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusReply>
#include <QListWidget>
#include <memory>
#include <vector>

#include "desktop_bus.h"
#include "expected_texts.h"
#include "window_test_support.h"

namespace {

const QString PortalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString PortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString LoginService = QStringLiteral("org.freedesktop.login1");
const QString MockInterface = QStringLiteral("org.freedesktop.DBus.Mock");
const QString Joining = QString::fromUtf8(Expected::Joining);
// How long the mocked services, on a loaded machine, may take to see a call.
constexpr int AnswerLimitMs = 30000;

// The portal's Inhibit as the mock answers it: a new request object, whose
// Close the mock records, for each call.
const QString PortalInhibitCode = QStringLiteral(
    "self.requests = getattr(self, 'requests', 0) + 1\n"
    "ret = dbus.ObjectPath('/org/freedesktop/portal/desktop/request/recjoin/t%d' % self.requests)\n"
    "self.AddObject(ret, 'org.freedesktop.portal.Request', {}, [('Close', '', '', '')])\n");

struct TDockUpdate {
    QString Uri;
    QVariantMap Properties;
};

// The arguments of each call of Method recorded by the mock object at Path.
QList<QVariantList> MockCalls(QDBusConnection Bus, const QString& Service, const QString& Path,
                              const QString& Method) {
    QDBusMessage call = QDBusMessage::createMethodCall(Service, Path, MockInterface, "GetMethodCalls");
    call << Method;
    const QDBusMessage reply = Bus.call(call);
    QList<QVariantList> calls;
    if (reply.type() != QDBusMessage::ReplyMessage)
        return calls;
    const QDBusArgument rows = reply.arguments().value(0).value<QDBusArgument>();
    rows.beginArray();
    while (!rows.atEnd()) {
        qulonglong time = 0;
        QVariantList args;
        rows.beginStructure();
        rows >> time >> args;
        rows.endStructure();
        calls << args;
    }
    rows.endArray();
    return calls;
}

// Calls a method of the portal mock's own interface; true when it answered.
bool CallPortalMock(const QString& Method, const QVariantList& Arguments = {}) {
    QDBusMessage call = QDBusMessage::createMethodCall(PortalService, PortalPath, MockInterface, Method);
    call.setArguments(Arguments);
    return QDBusConnection::sessionBus().call(call).type() == QDBusMessage::ReplyMessage;
}

// logind's inhibitors as the mock holds them: what, who, why, mode each.
QList<QStringList> Inhibitors() {
    QDBusMessage call = QDBusMessage::createMethodCall(LoginService, "/org/freedesktop/login1",
                                                       "org.freedesktop.login1.Manager", "ListInhibitors");
    const QDBusMessage reply = QDBusConnection::systemBus().call(call);
    QList<QStringList> inhibitors;
    if (reply.type() != QDBusMessage::ReplyMessage)
        return inhibitors;
    const QDBusArgument rows = reply.arguments().value(0).value<QDBusArgument>();
    rows.beginArray();
    while (!rows.atEnd()) {
        QString what, who, why, mode;
        uint user = 0, process = 0;
        rows.beginStructure();
        rows >> what >> who >> why >> mode >> user >> process;
        rows.endStructure();
        inhibitors << QStringList{what, who, why, mode};
    }
    rows.endArray();
    return inhibitors;
}

} // namespace

class TDesktopBusTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> Dir;
    std::unique_ptr<TMessageCatcher> Catcher;
    TFaultFiles Faults;
    std::unique_ptr<TFrmMain> Window;
    QList<TDockUpdate> Updates;
    QByteArray Expected;

    QString PathOf(const QString& Name) const { return Dir->filePath(Name); }

    // A join of several blocks, started through the real button and dialog;
    // its timer is held so that the test sees the join while it runs.
    void StartHeldJoin() {
        const QByteArray a = PatternBytes(3 * BlockSize + 10, 1);
        const QByteArray b = PatternBytes(2 * BlockSize, 2);
        WriteBytes(PathOf("seg1.mp4"), a);
        WriteBytes(PathOf("seg2.mp4"), b);
        Expected = a + b.mid(::Expected::Lead);
        Window->AppendFile(PathOf("seg1.mp4"));
        Window->AppendFile(PathOf("seg2.mp4"));
        AnswerFileDialog(PathOf("out.mp4"));
        QTest::mouseClick(Window->Button2, Qt::LeftButton);
        QVERIFY(Window->Timer1->isActive());
        Window->Timer1->stop();
    }

    void FinishJoin() {
        Window->Timer1->start();
        QTRY_VERIFY_WITH_TIMEOUT(!Window->Job->Running() && Window->ListBox1->count() == 0 &&
                                     QApplication::activeModalWidget() == nullptr,
                                 30000);
        QCOMPARE(Catcher->Texts(), QStringList(QString::fromUtf8(Expected::Complete)));
        QCOMPARE(ReadBytes(PathOf("out.mp4")), Expected);
    }

    QList<QVariantList> PortalInhibits() {
        return MockCalls(QDBusConnection::sessionBus(), PortalService, PortalPath, "Inhibit");
    }

    // The launcher's progress shown along the join: rising, full at the end,
    // then hidden.
    void CheckLauncherUpdates() {
        QTRY_VERIFY_WITH_TIMEOUT(!Updates.isEmpty() &&
                                     !Updates.last().Properties.value("progress-visible", true).toBool(),
                                 AnswerLimitMs);
        double last = -1;
        for (qsizetype i = 0; i + 1 < Updates.size(); ++i) {
            QCOMPARE(Updates[i].Uri, QStringLiteral("application://recjoin.desktop"));
            QVERIFY(!Updates[i].Properties.contains("urgent")); // a whole join is not urgent
            QCOMPARE(Updates[i].Properties.value("progress-visible"), QVariant(true));
            const double progress = Updates[i].Properties.value("progress").toDouble();
            QVERIFY(progress >= last);
            last = progress;
        }
        QVERIFY(Updates.size() >= 3);
        QCOMPARE(last, 1.0);
    }

private slots:
    void LauncherUpdate(const QString& Uri, const QVariantMap& Properties) {
        Updates.append({Uri, Properties});
    }

    void initTestCase() {
        QApplication::setApplicationName(ApplicationTitle(QApplication::applicationFilePath()));
        // Real buses: the start-up's probe must find that they answer, or it
        // would set a working desktop aside.
        const std::vector<TBusAnswer> answers =
            ProbeBuses({{TBusProbe::Session, qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS").toStdString()},
                        {TBusProbe::System, qEnvironmentVariable("DBUS_SYSTEM_BUS_ADDRESS").toStdString()}},
                       AnswerLimitMs);
        QVERIFY(answers == std::vector<TBusAnswer>(2, TBusAnswer::Answers));
        QVERIFY(QDBusConnection::sessionBus().isConnected());
        QVERIFY(QDBusConnection::systemBus().isConnected());
        QTRY_VERIFY_WITH_TIMEOUT(
            QDBusConnection::sessionBus().interface()->isServiceRegistered(PortalService), 30000);
        QTRY_VERIFY_WITH_TIMEOUT(QDBusConnection::systemBus().interface()->isServiceRegistered(LoginService),
                                 30000);
        // A connection of its own, as a dock has.
        QDBusConnection dock = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "dock");
        QVERIFY(dock.connect(QString(), QString(), "com.canonical.Unity.LauncherEntry", "Update", this,
                             SLOT(LauncherUpdate(QString, QVariantMap))));
    }

    void init() {
        Dir = std::make_unique<QTemporaryDir>();
        QVERIFY(Dir->isValid());
        Catcher = std::make_unique<TMessageCatcher>();
        Updates.clear();
        Window = std::make_unique<TFrmMain>();
        Window->show();
        QVERIFY(QTest::qWaitForWindowExposed(Window.get()));
    }

    void cleanup() {
        Window.reset();
        Catcher.reset();
        Dir.reset();
        QTRY_VERIFY_WITH_TIMEOUT(Inhibitors().isEmpty(), AnswerLimitMs);
    }

    // Run first, while the portal mock has no Inhibit yet.
    void LogindHoldsWhereThePortalCannot() {
        StartHeldJoin();
        QTRY_COMPARE_WITH_TIMEOUT(Inhibitors().size(), 1, AnswerLimitMs);
        QCOMPARE(Inhibitors().first(), QStringList({"sleep", "recjoin", Joining, "block"}));
        FinishJoin();
        QTRY_VERIFY_WITH_TIMEOUT(Inhibitors().isEmpty(), AnswerLimitMs);
        CheckLauncherUpdates();
    }

    void PortalHoldsFromStartToEnd() {
        QVERIFY(CallPortalMock(
            "AddMethod", {"org.freedesktop.portal.Inhibit", "Inhibit", "sua{sv}", "o", PortalInhibitCode}));
        QVERIFY(CallPortalMock("ClearCalls"));
        StartHeldJoin();
        QTRY_COMPARE_WITH_TIMEOUT(PortalInhibits().size(), 1, AnswerLimitMs);
        const QVariantList args = PortalInhibits().first();
        QCOMPARE(args.value(0).toString(), QString());
        QCOMPARE(args.value(1).toUInt(), 4u); // suspend
        const QVariantMap options = qdbus_cast<QVariantMap>(args.value(2));
        QCOMPARE(options.value("reason").toString(), Joining);
        const QString handle = "/org/freedesktop/portal/desktop/request/recjoin/t1";

        // Given back as the join ends, by the calls' own thread, whatever
        // the window does then.
        QCOMPARE(MockCalls(QDBusConnection::sessionBus(), PortalService, handle, "Close").size(), 0);
        FinishJoin();
        QTRY_COMPARE_WITH_TIMEOUT(
            MockCalls(QDBusConnection::sessionBus(), PortalService, handle, "Close").size(), 1,
            AnswerLimitMs);
        QCOMPARE(PortalInhibits().size(), 1);
        QVERIFY(Inhibitors().isEmpty());
        CheckLauncherUpdates();
    }

    void ClosingMidJoinGivesTheHoldBack() {
        QVERIFY(CallPortalMock("ClearCalls"));
        StartHeldJoin();
        QTRY_COMPARE_WITH_TIMEOUT(PortalInhibits().size(), 1, AnswerLimitMs);
        const QString handle = "/org/freedesktop/portal/desktop/request/recjoin/t2";
        QCOMPARE(MockCalls(QDBusConnection::sessionBus(), PortalService, handle, "Close").size(), 0);
        // Held or still asked for when the window goes: given back either way.
        Window.reset();
        QTRY_COMPARE_WITH_TIMEOUT(
            MockCalls(QDBusConnection::sessionBus(), PortalService, handle, "Close").size(), 1,
            AnswerLimitMs);
        QTRY_VERIFY_WITH_TIMEOUT(!Updates.isEmpty() &&
                                     !Updates.last().Properties.value("progress-visible", true).toBool(),
                                 AnswerLimitMs);
    }

    // A failed join is urgent on the dock from its end until the progress
    // goes, after its message. Run last: it asks the portal mock for a hold
    // of its own.
    void FailedJoinIsUrgentUntilItsMessageGoes() {
        Faults.FailRead = 2;
        Window = std::make_unique<TFrmMain>(nullptr, Faults);
        Window->show();
        QVERIFY(QTest::qWaitForWindowExposed(Window.get()));
        StartHeldJoin();
        Window->Timer1->start();
        QTRY_VERIFY_WITH_TIMEOUT(!Window->Job->Running() && QApplication::activeModalWidget() == nullptr,
                                 30000);
        QCOMPARE(Catcher->Texts(), QStringList(QString::fromUtf8(Expected::ReadFailed)));
        QTRY_VERIFY_WITH_TIMEOUT(!Updates.isEmpty() &&
                                     !Updates.last().Properties.value("progress-visible", true).toBool(),
                                 AnswerLimitMs);
        QVERIFY(Updates.size() >= 3);
        const QVariantMap urgent = Updates[Updates.size() - 2].Properties;
        QCOMPARE(urgent, (QVariantMap{{"urgent", true}}));
        const QVariantMap hidden = Updates.last().Properties;
        QCOMPARE(hidden, (QVariantMap{{"progress-visible", false}, {"urgent", false}}));
        Faults.FailRead = 0;
    }
};

QTEST_MAIN(TDesktopBusTest)
#include "desktop_bus_test.moc"
