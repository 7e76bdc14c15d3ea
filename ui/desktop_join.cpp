#include "desktop_join.h"

#include <QApplication>

#include "progress.h"

void TDesktopJoin::DrawAttention(QWidget* Window) {
    QApplication::alert(Window);
}

#ifdef RECJOIN_DESKTOP_DBUS

#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusUnixFileDescriptor>
#include <QVariantMap>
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

// One hold at a time: asked for (Pending), then held through the portal
// (Handle) or logind (Descriptor, held while open), then given back. A hold
// no longer wanted when its answer comes is given back at once. A portal
// request's path is known from the start (PendingHandle), so that one
// whose answer is late, or never heard, can still be closed.
struct TDesktopJoin::TState {
    bool Shown = false;  // progress on the dock
    bool Urgent = false; // a failed end on the dock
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
}

namespace {

void SendLauncherUpdate(QDBusConnection Bus, const QVariantMap& Properties) {
    QDBusMessage update =
        QDBusMessage::createSignal(LauncherPath, LauncherInterface, QStringLiteral("Update"));
    update << LauncherUri << Properties;
    Bus.send(update);
}

} // namespace

// The window tells only of changes; what was shown is kept for the end.
void TDesktopJoin::ShowProgress(bool Joining, int PerMille) {
    if (!Joining && !State->Shown)
        return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    State->Shown = Joining;
    QVariantMap properties{{QStringLiteral("progress-visible"), Joining}};
    if (Joining)
        properties.insert(QStringLiteral("progress"), static_cast<double>(PerMille) / PerMilleFull);
    else if (std::exchange(State->Urgent, false))
        properties.insert(QStringLiteral("urgent"), false);
    SendLauncherUpdate(bus, properties);
}

void TDesktopJoin::ShowFailed() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!State->Shown || !bus.isConnected())
        return;
    State->Urgent = true;
    SendLauncherUpdate(bus, {{QStringLiteral("urgent"), true}});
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
void TDesktopJoin::ShowFailed() {}
void TDesktopJoin::KeepAwake(bool, const QString&) {}

#endif
