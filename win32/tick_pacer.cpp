#include "tick_pacer.h"

#include <mmsystem.h>

#ifndef CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
#define CREATE_WAITABLE_TIMER_HIGH_RESOLUTION 0x00000002
#endif

TTickPacer::TTickPacer(UINT Message, DWORD IntervalMs) : Message(Message), IntervalMs(IntervalMs) {
    // Windows 10 1803 and later: a timer that keeps its period to well
    // under a millisecond without raising the whole system's clock rate.
    Timer = CreateWaitableTimerExW(nullptr, nullptr, CREATE_WAITABLE_TIMER_HIGH_RESOLUTION, TIMER_ALL_ACCESS);
    HighRes = Timer != nullptr;
    if (Timer == nullptr)
        Timer = CreateWaitableTimerW(nullptr, FALSE, nullptr);
    StopEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
}

TTickPacer::~TTickPacer() {
    Stop();
    if (Timer != nullptr)
        CloseHandle(Timer);
    if (StopEvent != nullptr)
        CloseHandle(StopEvent);
}

bool TTickPacer::Start(HWND Window) {
    if (Thread != nullptr)
        return true;
    if (Timer == nullptr || StopEvent == nullptr)
        return false;
    Target = Window;
    Pending = false;
    ++RunCount;
    ResetEvent(StopEvent);
    // The period counts from each due time, not from when a tick was
    // handled, so the pace does not drift by the handlers' own time.
    LARGE_INTEGER due;
    due.QuadPart = -static_cast<LONGLONG>(IntervalMs) * 10000;
    if (!SetWaitableTimer(Timer, &due, static_cast<LONG>(IntervalMs), nullptr, nullptr, FALSE))
        return false;
    if (!HighRes)
        PeriodRaised = timeBeginPeriod(1) == TIMERR_NOERROR;
    Thread = CreateThread(nullptr, 0, Run, this, 0, nullptr);
    if (Thread == nullptr) {
        Stop();
        return false;
    }
    return true;
}

void TTickPacer::Stop() {
    if (Thread != nullptr) {
        SetEvent(StopEvent);
        WaitForSingleObject(Thread, INFINITE);
        CloseHandle(Thread);
        Thread = nullptr;
    }
    if (Timer != nullptr)
        CancelWaitableTimer(Timer);
    if (PeriodRaised) {
        timeEndPeriod(1);
        PeriodRaised = false;
    }
    Pending = false;
}

bool TTickPacer::Take(WPARAM Run) {
    if (Run != RunCount)
        return false;
    Pending = false;
    return Thread != nullptr;
}

DWORD WINAPI TTickPacer::Run(LPVOID Self) {
    auto* pacer = static_cast<TTickPacer*>(Self);
    const HANDLE handles[2] = {pacer->StopEvent, pacer->Timer};
    while (WaitForMultipleObjects(2, handles, FALSE, INFINITE) == WAIT_OBJECT_0 + 1) {
        if (!pacer->Pending.exchange(true))
            PostMessageW(pacer->Target, pacer->Message, pacer->RunCount, 0);
    }
    return 0;
}
