// Whether the desktop's D-Bus buses answer, found before anything reaches
// them. A D-Bus client library waits on a new connection's authentication
// and first call (Hello) for long (25 s) or without any limit, and Qt makes
// that connection while it starts and builds its first widgets. So each bus
// is tried first on a socket of our own, through Hello, within a short limit,
// and one that does not answer in time is set aside for the whole run: its
// address is replaced by one that fails at once, so that neither Qt nor the
// window's own calls wait on it. Toolkit-free, plain sockets; Linux only.
#pragma once

#include <string>
#include <vector>

// How long a bus has to answer a new connection's Hello.
constexpr int BusAnswerLimitMs = 1000;

// The address a bus set aside is given: a connection to it fails at once.
constexpr char NoBusAddress[] = "unix:path=/dev/null";

// How a bus met a new connection.
enum class TBusAnswer {
    Answers, // it said hello back in time
    Refuses, // none of its sockets took the connection, or it turned it down: a client fails at once
    Silent,  // it took the connection and did not say hello back in time: a client would wait
    Unknown, // it is reached another way than by a local socket, which is not tried
};

// One entry of a D-Bus address list.
struct TBusAddress {
    enum TKind { Socket, Unusable, Other } Kind = Unusable; // Unusable: a client skips it
    std::string Name;                                       // of a Socket
    bool Abstract = false;                                  // Name in the abstract namespace
};

// The entries of a D-Bus address list (the forms unix:path=, unix:abstract=
// and unix:runtime=yes lead to sockets); empty when the list is malformed,
// which a client refuses as a whole.
std::vector<TBusAddress> ParseBusAddresses(const std::string& List);

// Tries each list of Lists at once, as a client would try its entries in
// order, and waits for them all at most LimitMs; one answer per list.
std::vector<TBusAnswer> ProbeBuses(const std::vector<std::string>& Lists, int LimitMs);

// Before the application object: sets aside the session bus and the system
// bus where they do not answer in LimitMs.
void SetAsideSilentBuses(int LimitMs = BusAnswerLimitMs);
