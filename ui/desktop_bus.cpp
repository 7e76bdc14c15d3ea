#include "desktop_bus.h"

#ifdef RECJOIN_DESKTOP_DBUS

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// Where a client finds the system bus when its address is not given.
constexpr char SystemBusDefault[] = "unix:path=/run/dbus/system_bus_socket";

// The type of a message that answers a call.
constexpr char MethodReturn = 2;

int HexDigit(char C) {
    if (C >= '0' && C <= '9')
        return C - '0';
    if (C >= 'a' && C <= 'f')
        return C - 'a' + 10;
    if (C >= 'A' && C <= 'F')
        return C - 'A' + 10;
    return -1;
}

// An address value with its %XX escapes decoded; false on a bad escape.
bool Unescape(const std::string& Value, std::string& Out) {
    Out.clear();
    for (size_t i = 0; i < Value.size(); ++i) {
        if (Value[i] != '%') {
            Out += Value[i];
            continue;
        }
        const int high = i + 2 < Value.size() ? HexDigit(Value[i + 1]) : -1;
        const int low = high >= 0 ? HexDigit(Value[i + 2]) : -1;
        if (low < 0)
            return false;
        Out += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return true;
}

// Value as an address may hold it.
std::string Escape(const std::string& Value) {
    static const char Hex[] = "0123456789abcdef";
    std::string out;
    for (const char c : Value) {
        const auto byte = static_cast<unsigned char>(c);
        if (std::isalnum(byte) != 0 || std::strchr("-_/.\\*", c) != nullptr)
            out += c;
        else
            out += {'%', Hex[byte >> 4], Hex[byte & 15]};
    }
    return out;
}

// One "transport:key=value,..." entry; false when it is malformed.
bool ParseEntry(const std::string& Entry, TBusAddress& Address) {
    const size_t colon = Entry.find(':');
    if (colon == 0 || colon == std::string::npos)
        return false;
    Address.Kind = Entry.compare(0, colon, "unix") == 0 ? TBusAddress::Unusable : TBusAddress::Other;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    for (size_t start = colon + 1; start < Entry.size();) {
        const size_t end = std::min(Entry.find(',', start), Entry.size());
        const std::string pair = Entry.substr(start, end - start);
        start = end + 1;
        const size_t equals = pair.find('=');
        std::string value;
        if (equals == 0 || equals == std::string::npos || !Unescape(pair.substr(equals + 1), value))
            return false;
        const std::string key = pair.substr(0, equals);
        if (Address.Kind == TBusAddress::Other)
            continue; // another transport's keys are its own
        if (key == "path" || key == "abstract") {
            Address = {TBusAddress::Socket, value, key == "abstract"};
        } else if (key == "runtime" && value == "yes" && runtime != nullptr) {
            Address = {TBusAddress::Socket, std::string(runtime) + "/bus", false};
        }
    }
    return true;
}

// The session bus's address where none is given: the user's own socket,
// if there is one; else empty, and a client looks further on its own.
std::string OwnSessionBus() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    const std::string path = runtime != nullptr ? std::string(runtime) + "/bus" : std::string();
    struct stat status {};
    if (runtime == nullptr || ::stat(path.c_str(), &status) != 0 || !S_ISSOCK(status.st_mode) ||
        status.st_uid != ::getuid())
        return std::string();
    return "unix:path=" + Escape(path);
}

// The first words of a client: a credentials byte, then authentication as
// the user this process runs as.
std::string AuthenticationStart() {
    static const char Hex[] = "0123456789abcdef";
    std::string uid;
    for (const char digit : std::to_string(::getuid()))
        uid += {Hex[digit >> 4], Hex[digit & 15]};
    return std::string(1, '\0') + "AUTH EXTERNAL " + uid + "\r\n";
}

void AppendUint32(std::string& Out, uint32_t Value) {
    for (int shift = 0; shift < 32; shift += 8)
        Out += static_cast<char>((Value >> shift) & 0xff);
}

// The end of authentication, then the bus's Hello call (serial 1, no
// arguments) as a little-endian message.
std::string BeginAndHello() {
    std::string fields;
    const auto field = [&fields](char Code, char Type, const std::string& Value) {
        fields.resize((fields.size() + 7) & ~size_t{7}, '\0'); // each field at 8 bytes
        fields += {Code, 1, Type, 0};
        AppendUint32(fields, static_cast<uint32_t>(Value.size()));
        fields += Value;
        fields += '\0';
    };
    field(1, 'o', "/org/freedesktop/DBus");
    field(2, 's', "org.freedesktop.DBus");
    field(3, 's', "Hello");
    field(6, 's', "org.freedesktop.DBus");
    std::string message = {'l', 1, 0, 1}; // little-endian, a call, no flags, version 1
    AppendUint32(message, 0);             // no body
    AppendUint32(message, 1);             // serial
    AppendUint32(message, static_cast<uint32_t>(fields.size()));
    message += fields;
    message.resize((message.size() + 7) & ~size_t{7}, '\0');
    return "BEGIN\r\n" + message;
}

bool SendAll(int Descriptor, const std::string& Bytes) {
    // A new local connection's buffer takes these few bytes at once.
    return ::send(Descriptor, Bytes.data(), Bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT) ==
           static_cast<ssize_t>(Bytes.size());
}

enum class TConnect { Made, Failed, Full };

// A connection to the socket of Address, made without waiting: Full when
// the socket's queue of connections is full, where a client would wait.
TConnect Connect(const TBusAddress& Address, int& Descriptor) {
    sockaddr_un socketAddress{};
    socketAddress.sun_family = AF_UNIX;
    const size_t offset = Address.Abstract ? 1 : 0; // an abstract name follows a NUL
    if (Address.Name.size() + offset >= sizeof socketAddress.sun_path)
        return TConnect::Failed;
    std::memcpy(socketAddress.sun_path + offset, Address.Name.data(), Address.Name.size());
    const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + offset +
                                               Address.Name.size() + (Address.Abstract ? 0 : 1));
    Descriptor = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (Descriptor < 0)
        return TConnect::Failed;
    if (::connect(Descriptor, reinterpret_cast<const sockaddr*>(&socketAddress), length) == 0)
        return TConnect::Made;
    const bool full = errno == EAGAIN;
    ::close(Descriptor);
    Descriptor = -1;
    return full ? TConnect::Full : TConnect::Failed;
}

// One bus being tried: authentication, then Hello once it is accepted.
struct TProbe {
    int Descriptor = -1;
    bool Done = false;
    TBusAnswer Answer = TBusAnswer::Silent; // until it says otherwise
    bool HelloSent = false;
    std::string Heard;
};

void End(TProbe& Probe, TBusAnswer Answer) {
    Probe.Done = true;
    Probe.Answer = Answer;
}

// Connects as a client would, to the first entry of List whose socket takes
// the connection, and starts to authenticate there.
void Start(TProbe& Probe, const std::string& List) {
    for (const TBusAddress& address : ParseBusAddresses(List)) {
        if (address.Kind == TBusAddress::Other)
            return End(Probe, TBusAnswer::Unknown);
        const TConnect made =
            address.Kind == TBusAddress::Socket ? Connect(address, Probe.Descriptor) : TConnect::Failed;
        if (made == TConnect::Full)
            return End(Probe, TBusAnswer::Silent);
        if (made == TConnect::Made) {
            if (!SendAll(Probe.Descriptor, AuthenticationStart()))
                End(Probe, TBusAnswer::Refuses);
            return;
        }
    }
    End(Probe, TBusAnswer::Refuses);
}

// Takes what the bus said: the authentication's answer line, on which
// Hello goes out, then the first message back, Hello's answer.
void Hear(TProbe& Probe) {
    char buffer[512];
    const ssize_t got = ::recv(Probe.Descriptor, buffer, sizeof buffer, MSG_DONTWAIT);
    if (got < 0 && (errno == EAGAIN || errno == EINTR))
        return;
    if (got <= 0)
        return End(Probe, TBusAnswer::Refuses);
    Probe.Heard.append(buffer, static_cast<size_t>(got));
    if (!Probe.HelloSent) {
        const size_t end = Probe.Heard.find("\r\n");
        if (end == std::string::npos) {
            if (Probe.Heard.size() > sizeof buffer * 8)
                End(Probe, TBusAnswer::Refuses); // no line of the protocol is that long
            return;
        }
        if (Probe.Heard.compare(0, 3, "OK ") != 0 || !SendAll(Probe.Descriptor, BeginAndHello()))
            return End(Probe, TBusAnswer::Refuses);
        Probe.HelloSent = true;
        Probe.Heard.erase(0, end + 2);
    }
    // A message's second byte is its type.
    if (Probe.Heard.size() >= 2)
        End(Probe, Probe.Heard[1] == MethodReturn ? TBusAnswer::Answers : TBusAnswer::Refuses);
}

int MsLeft(std::chrono::steady_clock::time_point Deadline) {
    const auto left = Deadline - std::chrono::steady_clock::now();
    return static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(left).count());
}

} // namespace

std::vector<TBusAddress> ParseBusAddresses(const std::string& List) {
    std::vector<TBusAddress> addresses;
    for (size_t start = 0; start < List.size();) {
        const size_t end = std::min(List.find(';', start), List.size());
        const std::string entry = List.substr(start, end - start);
        start = end + 1;
        if (entry.empty())
            continue;
        TBusAddress address;
        if (!ParseEntry(entry, address))
            return {};
        addresses.push_back(address);
    }
    return addresses;
}

std::vector<TBusAnswer> ProbeBuses(const std::vector<std::string>& Lists, int LimitMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(LimitMs);
    std::vector<TProbe> probes(Lists.size());
    for (size_t i = 0; i < Lists.size(); ++i)
        Start(probes[i], Lists[i]);
    for (int left = MsLeft(deadline); left > 0; left = MsLeft(deadline)) {
        std::vector<pollfd> waiting;
        std::vector<TProbe*> which;
        for (TProbe& probe : probes)
            if (!probe.Done) {
                waiting.push_back({probe.Descriptor, POLLIN, 0});
                which.push_back(&probe);
            }
        if (waiting.empty() || (::poll(waiting.data(), waiting.size(), left) < 0 && errno != EINTR))
            break;
        for (size_t k = 0; k < waiting.size(); ++k)
            if (waiting[k].revents != 0)
                Hear(*which[k]);
    }
    std::vector<TBusAnswer> answers;
    for (const TProbe& probe : probes) {
        if (probe.Descriptor >= 0)
            ::close(probe.Descriptor);
        answers.push_back(probe.Answer);
    }
    return answers;
}

void SetAsideSilentBuses(int LimitMs) {
    // An empty address counts as none given, as for the client library.
    const char* session = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    const char* system = std::getenv("DBUS_SYSTEM_BUS_ADDRESS");
    const bool sessionGiven = session != nullptr && *session != '\0';
    const bool systemGiven = system != nullptr && *system != '\0';
    const std::vector<TBusAnswer> answers = ProbeBuses(
        {sessionGiven ? std::string(session) : OwnSessionBus(), systemGiven ? system : SystemBusDefault},
        LimitMs);
    if (answers[0] == TBusAnswer::Silent)
        ::setenv("DBUS_SESSION_BUS_ADDRESS", NoBusAddress, 1);
    if (answers[1] == TBusAnswer::Silent)
        ::setenv("DBUS_SYSTEM_BUS_ADDRESS", NoBusAddress, 1);
}

#else

void SetAsideSilentBuses(int) {}

#endif
