#include "desktop_join.h"

#ifdef RECJOIN_DESKTOP_DBUS

#include <QDBusConnection>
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

// How long a closing window waits for the portal to take back its hold.
constexpr int CloseTimeoutMs = 1000;

} // namespace

// One hold at a time: asked for (Pending), then held through the portal
// (Handle) or logind (Descriptor, held while open), then given back. A hold
// no longer wanted when its answer comes is given back at once.
struct TDesktopJoin::TState {
    bool Shown = false;
    int ShownPerMille = -1;
    bool Wanted = false;
    QString Why;
    QDBusPendingCallWatcher* Pending = nullptr;
    bool PendingFromPortal = false;
    QString Handle;
    QDBusUnixFileDescriptor Descriptor;
    bool Closing = false; // the window goes: give back before it is gone
};

TDesktopJoin::TDesktopJoin(QObject* Parent) : QObject(Parent), State(std::make_unique<TState>()) {}

TDesktopJoin::~TDesktopJoin() {
    ShowProgress(false, 0);
    State->Closing = true;
    State->Wanted = false;
    if (QDBusPendingCallWatcher* pending = State->Pending) {
        // Delivers the answer, unless it was delivered already.
        pending->waitForFinished();
        if (State->Pending == pending)
            Answered(pending);
    }
    GiveBack();
}

void TDesktopJoin::ShowProgress(bool Joining, int PerMille) {
    if (Joining ? State->Shown && PerMille == State->ShownPerMille : !State->Shown)
        return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    State->Shown = Joining;
    State->ShownPerMille = PerMille;
    QVariantMap properties{{QStringLiteral("progress-visible"), Joining}};
    if (Joining)
        properties.insert(QStringLiteral("progress"), PerMille / 1000.0);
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
        inhibit << QString() << PortalSuspend << QVariantMap{{QStringLiteral("reason"), State->Why}};
    } else {
        inhibit =
            QDBusMessage::createMethodCall(LoginService, LoginPath, LoginManager, QStringLiteral("Inhibit"));
        inhibit << QStringLiteral("sleep") << QStringLiteral("recjoin") << State->Why
                << QStringLiteral("block");
    }
    State->Pending = new QDBusPendingCallWatcher(bus.asyncCall(inhibit), this);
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
        const QDBusMessage close = QDBusMessage::createMethodCall(
            PortalService, std::exchange(State->Handle, QString()), PortalRequest, QStringLiteral("Close"));
        if (State->Closing)
            QDBusConnection::sessionBus().call(close, QDBus::Block, CloseTimeoutMs);
        else
            QDBusConnection::sessionBus().asyncCall(close);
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
