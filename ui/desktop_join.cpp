#include "desktop_join.h"

#include "progress.h"

#ifdef RECJOIN_DESKTOP_DBUS

#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusUnixFileDescriptor>
#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QTimer>
#include <QVariantMap>
#include <cstddef>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <utility>

namespace {

const QString LauncherPath = QStringLiteral("/org/recjoin/launcher");
const QString LauncherInterface = QStringLiteral("com.canonical.Unity.LauncherEntry");
// The installed desktop entry, by which the dock finds the window's launcher.
const QString LauncherUri = QStringLiteral("application://recjoin.desktop");

const QString PortalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString PortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString PortalInhibit = QStringLiteral("org.freedesktop.portal.Inhibit");
const QString PortalRequest = QStringLiteral("org.freedesktop.portal.Request");
constexpr uint PortalSuspend = 4;

const QString LoginService = QStringLiteral("org.freedesktop.login1");
const QString LoginPath = QStringLiteral("/org/freedesktop/login1");
const QString LoginManager = QStringLiteral("org.freedesktop.login1.Manager");

// No desktop call is waited on by the window. An answer that takes longer
// than this counts as none; the portal's then gives way to logind's.
constexpr int AnswerTimeoutMs = 2000;
// A closing window waits only for the bus itself to have taken its last
// messages, never for the service they are for, which may not answer.
constexpr int FlushTimeoutMs = 250;

// How long a bus has to start answering a new connection before it counts
// as none for the rest of the run.
constexpr int ProbeTimeoutMs = 2000;

// The local socket of the bus at the first of Addresses (a D-Bus address
// list), Abstract telling its namespace; empty when that is no local
// socket, and the bus is then left for Qt to reach.
QString BusSocket(const QByteArray& Addresses, bool& Abstract) {
    const QByteArray address = Addresses.split(';').value(0);
    if (!address.startsWith("unix:"))
        return QString();
    for (const QByteArray& pair : address.mid(5).split(',')) {
        const qsizetype equals = pair.indexOf('=');
        const QByteArray key = pair.left(equals);
        if (equals > 0 && (key == "path" || key == "abstract")) {
            Abstract = key == "abstract";
            return QFile::decodeName(QByteArray::fromPercentEncoding(pair.mid(equals + 1)));
        }
    }
    return QString();
}

// Where the session bus is when its address is not given: the per-user
// socket, if there is one; else wherever Qt finds it.
QString SessionBusSocket(bool& Abstract) {
    const QByteArray given = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    if (!given.isEmpty())
        return BusSocket(given, Abstract);
    const QString own = qEnvironmentVariable("XDG_RUNTIME_DIR") + QStringLiteral("/bus");
    return qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR") || !QFileInfo::exists(own) ? QString() : own;
}

QString SystemBusSocket(bool& Abstract) {
    const QByteArray given = qgetenv("DBUS_SYSTEM_BUS_ADDRESS");
    return BusSocket(given.isEmpty() ? QByteArray("unix:path=/var/run/dbus/system_bus_socket") : given,
                     Abstract);
}

// The portal's request object for a call made with HandleToken: its path
// is known before the answer, from the caller's name on the bus.
QString RequestPath(const QDBusConnection& Bus, const QString& HandleToken) {
    QString sender = Bus.baseService();
    sender.remove(0, sender.startsWith(QLatin1Char(':')) ? 1 : 0).replace(QLatin1Char('.'), QLatin1Char('_'));
    return QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2").arg(sender, HandleToken);
}

// Sends Message, not waiting for any answer, and makes sure the bus has it
// before the process may end: the bus answers a question of its own only
// after it took what came before it on this connection.
void SendBeforeEnd(QDBusConnection Bus, const QDBusMessage& Message) {
    Bus.send(Message);
    Bus.call(QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
                                            QStringLiteral("/org/freedesktop/DBus"),
                                            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetId")),
             QDBus::Block, FlushTimeoutMs);
}

QDBusMessage CloseRequest(const QString& Handle) {
    return QDBusMessage::createMethodCall(PortalService, Handle, PortalRequest, QStringLiteral("Close"));
}

} // namespace

// Qt's first use of a bus waits, without limit, for the bus to take the
// connection, so a bus that never answers would freeze the window: each
// bus is used only once it has said something back to the start of an
// authentication on a socket of its own (a probe). Until then what the
// dock and the hold should be is kept, and done when the bus answers.
//
// One hold at a time: asked for (Pending), then held through the portal
// (Handle) or logind (Descriptor, held while open), then given back. A hold
// no longer wanted when its answer comes is given back at once. A portal
// request's path is known from the start (PendingHandle), so that one
// whose answer is late, or never heard, can still be closed.
struct TDesktopJoin::TState {
    TBusState Buses[2] = {TBusState::Unknown, TBusState::Unknown}; // session, system
    int Probes[2] = {-1, -1};                                      // their probes' sockets
    bool ShowJoining = false;                                      // what the dock should show
    int ShowPerMille = 0;
    int AskWaiting = 0; // 1: the portal, 2: logind, asked once its bus answers
    bool Shown = false;
    int ShownPerMille = -1;
    bool Wanted = false;
    QString Why;
    QDBusPendingCallWatcher* Pending = nullptr;
    bool PendingFromPortal = false;
    QString PendingHandle;
    int Requests = 0;
    QString Handle;
    QDBusUnixFileDescriptor Descriptor;
    bool Closing = false; // the window goes: give back before it is gone
};

TDesktopJoin::TDesktopJoin(QObject* Parent) : QObject(Parent), State(std::make_unique<TState>()) {}

TDesktopJoin::~TDesktopJoin() {
    State->Closing = true;
    ShowProgress(false, 0);
    State->Wanted = false;
    // An answer still to come is not waited for: a portal request is closed
    // by its path, and a logind answer that comes after its call is gone is
    // dropped, and the hold with it.
    if (State->Pending != nullptr && State->PendingFromPortal)
        SendBeforeEnd(QDBusConnection::sessionBus(), CloseRequest(State->PendingHandle));
    GiveBack();
    for (const int probe : State->Probes)
        if (probe >= 0)
            ::close(probe);
}

// True when bus Which (SessionBus or SystemBus) may be used now; false when
// it does not answer, or while it is being probed (a first use starts the
// probe), whose end calls Resume.
bool TDesktopJoin::Reachable(int Which) {
    TBusState& state = State->Buses[Which];
    if (state == TBusState::Unknown && !State->Closing) {
        bool abstract = false;
        const QString socket = Which == SessionBus ? SessionBusSocket(abstract) : SystemBusSocket(abstract);
        if (socket.isEmpty())
            state = TBusState::Answers;
        else
            Probe(Which, socket, abstract);
    }
    return state == TBusState::Answers;
}

// Connects to Socket and begins an authentication there: a bus that says
// anything back answers, one that cannot be reached or says nothing in
// ProbeTimeoutMs does not. The end comes from the event loop, never from
// within the call that began it.
void TDesktopJoin::Probe(int Which, const QString& Socket, bool Abstract) {
    State->Buses[Which] = TBusState::Probing;
    const QByteArray name = QFile::encodeName(Socket);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const size_t offset = Abstract ? 1 : 0; // an abstract name follows a NUL
    const int descriptor = name.size() + offset < sizeof address.sun_path
                               ? ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0)
                               : -1;
    bool sent = false;
    if (descriptor >= 0) {
        std::memcpy(address.sun_path + offset, name.constData(), static_cast<size_t>(name.size()));
        const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + offset + name.size() +
                                                   (Abstract ? 0 : 1));
        const QByteArray auth =
            QByteArray(1, '\0') + "AUTH EXTERNAL " + QByteArray::number(getuid()).toHex() + "\r\n";
        // A local connection is made at once, or not at all; the few bytes
        // fit in its buffer.
        sent = ::connect(descriptor, reinterpret_cast<const sockaddr*>(&address), length) == 0 &&
               ::send(descriptor, auth.constData(), static_cast<size_t>(auth.size()), MSG_NOSIGNAL) ==
                   auth.size();
    }
    auto* notifier = sent ? new QSocketNotifier(descriptor, QSocketNotifier::Read, this) : nullptr;
    State->Probes[Which] = descriptor;
    const auto end = [this, notifier, Which](bool Answers) {
        if (State->Buses[Which] != TBusState::Probing)
            return;
        State->Buses[Which] = Answers ? TBusState::Answers : TBusState::Silent;
        if (notifier != nullptr) {
            notifier->setEnabled(false);
            notifier->deleteLater();
        }
        if (const int probe = std::exchange(State->Probes[Which], -1); probe >= 0)
            ::close(probe);
        Resume();
    };
    if (notifier != nullptr) {
        connect(notifier, &QSocketNotifier::activated, this, [end] { end(true); });
        QTimer::singleShot(ProbeTimeoutMs, this, [end] { end(false); });
    } else {
        QMetaObject::invokeMethod(
            this, [end] { end(false); }, Qt::QueuedConnection);
    }
}

// A bus has been probed: what waited on it is done now.
void TDesktopJoin::Resume() {
    ShowProgress(State->ShowJoining, State->ShowPerMille);
    const int waiting = std::exchange(State->AskWaiting, 0);
    if (waiting != 0 && State->Wanted && State->Pending == nullptr)
        Ask(waiting == 1);
}

void TDesktopJoin::ShowProgress(bool Joining, int PerMille) {
    State->ShowJoining = Joining;
    State->ShowPerMille = PerMille;
    if (Joining ? State->Shown && PerMille == State->ShownPerMille : !State->Shown)
        return;
    if (!Reachable(SessionBus))
        return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    State->Shown = Joining;
    State->ShownPerMille = PerMille;
    QVariantMap properties{{QStringLiteral("progress-visible"), Joining}};
    if (Joining)
        properties.insert(QStringLiteral("progress"), static_cast<double>(PerMille) / PerMilleFull);
    QDBusMessage update =
        QDBusMessage::createSignal(LauncherPath, LauncherInterface, QStringLiteral("Update"));
    update << LauncherUri << properties;
    bus.send(update);
}

void TDesktopJoin::KeepAwake(bool Keep, const QString& Why) {
    if (Keep == State->Wanted)
        return;
    State->Wanted = Keep;
    if (Keep)
        State->Why = Why;
    if (State->Pending != nullptr)
        return; // its answer sees what is wanted then
    if (Keep)
        Ask(true);
    else
        GiveBack();
}

// The portal first: it works in and out of sandboxes and tells the user;
// logind, on the system bus, where there is no portal.
void TDesktopJoin::Ask(bool Portal) {
    if (!Reachable(Portal ? SessionBus : SystemBus)) {
        if (State->Buses[Portal ? SessionBus : SystemBus] == TBusState::Probing)
            State->AskWaiting = Portal ? 1 : 2;
        else if (Portal)
            Ask(false);
        return;
    }
    QDBusConnection bus = Portal ? QDBusConnection::sessionBus() : QDBusConnection::systemBus();
    if (!bus.isConnected()) {
        if (Portal)
            Ask(false);
        return;
    }
    QDBusMessage inhibit;
    if (Portal) {
        inhibit = QDBusMessage::createMethodCall(PortalService, PortalPath, PortalInhibit,
                                                 QStringLiteral("Inhibit"));
        const QString token = QStringLiteral("recjoin%1").arg(++State->Requests);
        State->PendingHandle = RequestPath(bus, token);
        inhibit << QString() << PortalSuspend
                << QVariantMap{{QStringLiteral("reason"), State->Why},
                               {QStringLiteral("handle_token"), token}};
    } else {
        inhibit =
            QDBusMessage::createMethodCall(LoginService, LoginPath, LoginManager, QStringLiteral("Inhibit"));
        inhibit << QStringLiteral("sleep") << QStringLiteral("recjoin") << State->Why
                << QStringLiteral("block");
    }
    State->Pending = new QDBusPendingCallWatcher(bus.asyncCall(inhibit, AnswerTimeoutMs), this);
    State->PendingFromPortal = Portal;
    connect(State->Pending, &QDBusPendingCallWatcher::finished, this, &TDesktopJoin::Answered);
}

void TDesktopJoin::Answered(QDBusPendingCallWatcher* Call) {
    State->Pending = nullptr;
    Call->deleteLater();
    if (State->PendingFromPortal) {
        const QDBusPendingReply<QDBusObjectPath> reply = *Call;
        if (!reply.isError())
            State->Handle = reply.value().path();
        else if (reply.error().type() == QDBusError::NoReply)
            // Made late, the hold would outlast the join.
            QDBusConnection::sessionBus().asyncCall(CloseRequest(State->PendingHandle), AnswerTimeoutMs);
    } else {
        const QDBusPendingReply<QDBusUnixFileDescriptor> reply = *Call;
        if (!reply.isError())
            State->Descriptor = reply.value();
    }
    const bool held = !State->Handle.isEmpty() || State->Descriptor.isValid();
    if (!State->Wanted)
        GiveBack();
    else if (!held && State->PendingFromPortal)
        Ask(false);
}

void TDesktopJoin::GiveBack() {
    if (!State->Handle.isEmpty()) {
        const QDBusMessage close = CloseRequest(std::exchange(State->Handle, QString()));
        if (State->Closing)
            SendBeforeEnd(QDBusConnection::sessionBus(), close);
        else
            QDBusConnection::sessionBus().asyncCall(close, AnswerTimeoutMs);
    }
    // The reply's own copy goes with its watcher.
    State->Descriptor = QDBusUnixFileDescriptor();
}

#else

struct TDesktopJoin::TState {};

TDesktopJoin::TDesktopJoin(QObject* Parent) : QObject(Parent) {}
TDesktopJoin::~TDesktopJoin() = default;
void TDesktopJoin::ShowProgress(bool, int) {}
void TDesktopJoin::KeepAwake(bool, const QString&) {}

#endif
