// A join as the Linux desktop shows and keeps it, over D-Bus: its progress
// on the dock or taskbar (the com.canonical.Unity.LauncherEntry signal) and
// sleep held off while it runs (the desktop portal's Inhibit, else logind's).
// Where there is no bus, or nobody answers, it does nothing; no call waits
// on a service's answer, so neither the window nor its closing waits on the
// desktop, and a bus that did not answer at start-up has been set aside
// (desktop_bus.h), so that reaching it fails at once. Elsewhere than Linux it is empty. The bus is first
// reached when a join starts.
#pragma once

#include <QObject>
#include <QString>
#include <memory>

class QDBusPendingCallWatcher;

class TDesktopJoin : public QObject {
public:
    explicit TDesktopJoin(QObject* Parent = nullptr);
    // Clears the dock and releases a hold still there: the window closed
    // mid-join.
    ~TDesktopJoin() override;

    // The dock shows PerMille of 1000 while Joining, nothing otherwise.
    void ShowProgress(bool Joining, int PerMille);
    // Sleep held off from Keep true until Keep false; Why is what the
    // desktop shows for it.
    void KeepAwake(bool Keep, const QString& Why);

private:
    struct TState;
    std::unique_ptr<TState> State;

    void Ask(bool Portal);
    void Answered(QDBusPendingCallWatcher* Call);
    void GiveBack();
};
