// The desktop's D-Bus buses, reached through libdbus (the library Qt's own
// D-Bus module uses), so that no bus can hold the window.
//
// At start-up, before the application object: Qt reaches the session bus
// and, through it, the accessibility bus while it builds its first window,
// on the window's thread and with long limits (25 s a call) or none. So what
// Qt will ask there is asked first, in child processes, within one deadline;
// a bus that does not answer all of it in time is set aside for the whole
// run: its address is replaced by one that fails at once, so that neither Qt
// nor the program's own calls wait on it.
//
// While the window runs: the program's own calls (the dock's progress, sleep
// held off) go from a thread of their own on connections of their own, so
// that the window never waits on a bus, nor does its closing.
// Toolkit-free; Linux only (elsewhere it does nothing).
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

// How long the buses have, all together, to answer what start-up asks: far
// above what a working desktop needs (a few ms), and what a window may be
// late by when a bus does not answer.
constexpr int BusAnswerLimitMs = 2000;

// The address a bus set aside is given: a connection to it fails at once.
constexpr char NoBusAddress[] = "unix:path=/dev/null";

// How a bus met what it was asked.
enum class TBusAnswer {
    Answers, // everything asked was answered (a reply or an error) in time
    Refuses, // the connection failed: a client fails at once too
    Silent,  // something asked was not answered in time: a client would wait
};

// One bus to try, and what to ask of it.
struct TBusProbe {
    enum TBus {
        Session,       // Hello, then (AsQtDoes) what Qt's accessibility bridge asks there and on
                       // the accessibility bus it names
        System,        // Hello
        Accessibility, // Hello, then the registry's answer (as Qt's bridge registers there)
    } Bus = Session;
    // The bus's address as libdbus takes it; empty: libdbus's own default
    // for the session or system bus.
    std::string Address;
    bool AsQtDoes = true;
};

// Tries every probe at once, each in a child process, and waits for them
// all at most LimitMs; one answer per probe. Call it before any thread of
// the process starts.
std::vector<TBusAnswer> ProbeBuses(const std::vector<TBusProbe>& Probes, int LimitMs);

// Before the application object: sets aside the session bus, the system bus
// and an accessibility bus given by AT_SPI_BUS_ADDRESS where they do not
// answer what start-up asks within LimitMs.
void SetAsideSilentBuses(int LimitMs = BusAnswerLimitMs);

// What the dock's launcher entry is told; a property left empty is not sent.
struct TLauncherUpdate {
    std::optional<bool> Visible;
    std::optional<double> Progress; // 0.0 to 1.0
    std::optional<bool> Urgent;
};

// The program's calls to the desktop, made in order on a thread of their
// own, which starts with the first call. Sleep is held off through the
// desktop portal, else logind, each answer waited for at most
// DesktopAnswerTimeoutMs, on that thread only.
class TDesktopCalls {
public:
    TDesktopCalls();
    // Gives back a hold, waiting at most DesktopEndWaitMs for the thread to
    // have told the bus; a thread still waiting on a bus is left to end
    // with the process.
    ~TDesktopCalls();
    TDesktopCalls(const TDesktopCalls&) = delete;
    TDesktopCalls& operator=(const TDesktopCalls&) = delete;

    // Sends the launcher's Update signal on the session bus.
    void Launcher(const TLauncherUpdate& Update);
    // Sleep held off from Keep true until Keep false; Why is what the
    // desktop shows for it.
    void KeepAwake(bool Keep, const std::string& Why);

    struct TShared;

private:
    std::shared_ptr<TShared> Shared;
    void Start();
};

constexpr int DesktopAnswerTimeoutMs = 2000;
constexpr int DesktopEndWaitMs = 250;
