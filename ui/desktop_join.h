// A join as the Linux desktop shows and keeps it, over D-Bus: its progress
// on the dock or taskbar (the com.canonical.Unity.LauncherEntry signal), a
// failed end as the launcher's urgent state, and sleep held off while it
// runs (the desktop portal's Inhibit, else logind's).
// Every call goes to the desktop from a thread of its own (desktop_bus.h):
// the window only hands it over, so neither the window nor its closing ever
// waits on a bus or a service. Where there is no bus, or nobody answers, it
// does nothing. Elsewhere than Linux only the window's own alert is left.
// Tests put a recording one in its place.
#pragma once

#include <QObject>
#include <QString>
#include <memory>

class QWidget;

class TDesktopJoin : public QObject {
public:
    explicit TDesktopJoin(QObject* Parent = nullptr);
    // Clears the dock and releases a hold still there: the window closed
    // mid-join.
    ~TDesktopJoin() override;

    // The dock shows PerMille of 1000 while Joining, nothing otherwise.
    virtual void ShowProgress(bool Joining, int PerMille);
    // The join failed: the launcher is urgent until the progress goes, the
    // closest the launcher has to a failed state.
    virtual void ShowFailed();
    // Sleep held off from Keep true until Keep false; Why is what the
    // desktop shows for it.
    virtual void KeepAwake(bool Keep, const QString& Why);
    // Window asks for the user's eye until it is activated.
    virtual void DrawAttention(QWidget* Window);

private:
    struct TState;
    std::unique_ptr<TState> State;
};
