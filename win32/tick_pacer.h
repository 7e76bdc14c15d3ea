// Timer1 on Windows: a tick every 50 ms, paced by a high-resolution
// waitable timer instead of the system clock's 15.6 ms steps. A helper
// thread waits on the timer and posts one message per tick to the window;
// every handler still runs on the window's thread, in its message loop or in
// a dialog's nested one.
#pragma once

#include <windows.h>

#include <atomic>

class TTickPacer {
public:
    // Ticks reach the target window as Message every IntervalMs; wParam
    // tells one run of ticks from the next.
    TTickPacer(UINT Message, DWORD IntervalMs);
    ~TTickPacer();
    TTickPacer(const TTickPacer&) = delete;
    TTickPacer& operator=(const TTickPacer&) = delete;

    // Starts or stops the ticks. Start returns false, with the ticks off,
    // when no timer or thread could be made. Stopping takes effect at once:
    // a tick message already posted is refused by Take.
    bool Start(HWND Target);
    void Stop();
    bool Running() const { return Thread != nullptr; }

    // Called by the window for each tick message with its wParam. Returns
    // true when the tick is to run: false for one posted before a Stop.
    // Until it is called, no further tick is posted, so ticks that fall due
    // while a handler runs do not pile up.
    bool Take(WPARAM Run);

    // Whether the timer runs at high resolution (else the system clock,
    // raised to 1 ms while ticking).
    bool HighResolution() const { return HighRes; }

private:
    const UINT Message;
    const DWORD IntervalMs;
    HANDLE Timer = nullptr;
    HANDLE StopEvent = nullptr;
    HANDLE Thread = nullptr;
    HWND Target = nullptr;
    bool HighRes = false;
    bool PeriodRaised = false;
    WPARAM RunCount = 0;
    std::atomic<bool> Pending{false};

    static DWORD WINAPI Run(LPVOID Self);
};
