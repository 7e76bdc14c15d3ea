#include "desktop_join.h"

#include <QApplication>
#include <utility>

#include "desktop_bus.h"
#include "progress.h"

// What was shown is kept for the end: the window tells only of changes.
struct TDesktopJoin::TState {
    bool Shown = false;  // progress on the dock
    bool Urgent = false; // a failed end on the dock
    TDesktopCalls Calls;
};

TDesktopJoin::TDesktopJoin(QObject* Parent) : QObject(Parent), State(std::make_unique<TState>()) {}

TDesktopJoin::~TDesktopJoin() {
    ShowProgress(false, 0);
    // The calls' own end gives the hold back.
}

void TDesktopJoin::ShowProgress(bool Joining, int PerMille) {
    if (!Joining && !State->Shown)
        return;
    State->Shown = Joining;
    TLauncherUpdate update;
    update.Visible = Joining;
    if (Joining)
        update.Progress = static_cast<double>(PerMille) / PerMilleFull;
    else if (std::exchange(State->Urgent, false))
        update.Urgent = false;
    State->Calls.Launcher(update);
}

void TDesktopJoin::ShowFailed() {
    if (!State->Shown)
        return;
    State->Urgent = true;
    TLauncherUpdate update;
    update.Urgent = true;
    State->Calls.Launcher(update);
}

void TDesktopJoin::KeepAwake(bool Keep, const QString& Why) {
    State->Calls.KeepAwake(Keep, Why.toStdString());
}

void TDesktopJoin::DrawAttention(QWidget* Window) {
    QApplication::alert(Window);
}
