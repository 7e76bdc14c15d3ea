// The probe of the desktop's buses against small stand-in buses, each a
// child process serving every connection one way, all probed at once as
// the start-up does: which answer, which refuse, and which would hold a
// client; and the addresses of the silent ones set aside.
#include <gtest/gtest.h>

#include <csignal>
#include <cstddef>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <ostream>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "desktop_bus.h"

void PrintTo(TBusAnswer Answer, std::ostream* Out) {
    const char* const names[] = {"Answers", "Refuses", "Silent", "Unknown"};
    *Out << names[static_cast<int>(Answer)];
}

namespace {

enum class TServe {
    Hello,        // authenticates and answers Hello
    Silent,       // takes the connection and reads nothing
    AuthOnly,     // authenticates, then says nothing
    Rejects,      // turns the authentication down
    Closes,       // drops the connection at once
    NeverAccepts, // listens, its queue already full, and takes no connection
};

// Reads from Client until Text has come; false when the client went.
bool ReadUntil(int Client, const std::string& Text) {
    std::string heard;
    char buffer[256];
    while (heard.find(Text) == std::string::npos) {
        const ssize_t got = read(Client, buffer, sizeof buffer);
        if (got <= 0)
            return false;
        heard.append(buffer, static_cast<size_t>(got));
    }
    return true;
}

void Serve(int Client, TServe How) {
    if (How == TServe::Closes) {
        close(Client);
        return;
    }
    if (How == TServe::Silent || !ReadUntil(Client, "\r\n"))
        return;
    const std::string answer =
        How == TServe::Rejects ? "REJECTED EXTERNAL\r\n" : "OK 0123456789abcdef0123456789abcdef\r\n";
    if (write(Client, answer.data(), answer.size()) < 0 || How != TServe::Hello ||
        !ReadUntil(Client, "BEGIN\r\n"))
        return;
    // A method return: little-endian, type 2, flags, version, then lengths
    // and serial left at zero; the probe reads no further than the type.
    const char reply[16] = {'l', 2, 1, 1};
    if (write(Client, reply, sizeof reply) < 0)
        return;
}

// A stand-in bus on a socket of its own, a path or an abstract name, until
// it is dropped.
class TFakeBus {
public:
    TFakeBus(TServe How, const std::string& Path, bool Abstract) : Name(Path), Abstract(Abstract) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const size_t offset = Abstract ? 1 : 0;
        Name.copy(address.sun_path + offset, sizeof address.sun_path - offset - 1);
        const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + offset + Name.size() +
                                                   (Abstract ? 0 : 1));
        Listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (bind(Listener, reinterpret_cast<const sockaddr*>(&address), length) != 0 ||
            listen(Listener, How == TServe::NeverAccepts ? 0 : 16) != 0)
            ADD_FAILURE() << "no stand-in bus at " << Name;
        if (How == TServe::NeverAccepts)
            FillQueue(address, length);
        Pid = fork();
        if (Pid == 0) {
            std::vector<int> held; // every client kept, so none sees its connection end
            while (How != TServe::NeverAccepts) {
                held.push_back(accept(Listener, nullptr, nullptr));
                Serve(held.back(), How);
            }
            pause();
            _exit(0);
        }
    }
    ~TFakeBus() {
        kill(Pid, SIGKILL);
        waitpid(Pid, nullptr, 0);
        close(Listener);
        for (const int queued : Queued)
            close(queued);
        if (!Abstract)
            unlink(Name.c_str());
    }

private:
    std::string Name;
    bool Abstract;
    int Listener = -1;
    pid_t Pid = -1;
    std::vector<int> Queued;

    // Connections that wait in the queue until it takes no more.
    void FillQueue(const sockaddr_un& Address, socklen_t Length) {
        for (int i = 0; i < 8; ++i) {
            Queued.push_back(socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
            if (connect(Queued.back(), reinterpret_cast<const sockaddr*>(&Address), Length) != 0)
                return;
        }
        ADD_FAILURE() << "the queue of " << Name << " never filled";
    }
};

// A folder for the stand-ins, named as an address must escape, that is also
// the user's runtime folder while a test runs.
class TBusProbeTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/recjoin-bus-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        Top = pattern;
        Folder = Top + "/run time, 1";
        ASSERT_EQ(mkdir(Folder.c_str(), 0700), 0);
        for (const char* name : {"XDG_RUNTIME_DIR", "DBUS_SESSION_BUS_ADDRESS", "DBUS_SYSTEM_BUS_ADDRESS"})
            Saved.emplace_back(name, std::getenv(name) != nullptr ? std::getenv(name) : "");
        setenv("XDG_RUNTIME_DIR", Folder.c_str(), 1);
    }
    void TearDown() override {
        Buses.clear();
        rmdir(Folder.c_str());
        rmdir(Top.c_str());
        for (const auto& [name, value] : Saved)
            value.empty() ? unsetenv(name.c_str()) : setenv(name.c_str(), value.c_str(), 1);
    }

    // A stand-in at File of the folder, or at an abstract name made of it;
    // returns its name as an address value.
    std::string Bus(TServe How, const std::string& File, bool Abstract = false) {
        const std::string name = Abstract ? Top + "/" + File : Folder + "/" + File;
        Buses.push_back(std::make_unique<TFakeBus>(How, name, Abstract));
        return Abstract ? name : Top + "/run%20time%2c%201/" + File;
    }

    std::string Top;
    std::string Folder;
    std::vector<std::unique_ptr<TFakeBus>> Buses;
    std::vector<std::pair<std::string, std::string>> Saved;
};

TEST_F(TBusProbeTest, TellsWhichBusesWouldHoldAClient) {
    Bus(TServe::AuthOnly, "bus"); // the runtime folder's
    struct TCase {
        const char* What;
        std::string List;
        TBusAnswer Expected;
    };
    const TCase cases[] = {
        {"answers Hello", "unix:path=" + Bus(TServe::Hello, "hello"), TBusAnswer::Answers},
        {"reads nothing", "unix:path=" + Bus(TServe::Silent, "silent"), TBusAnswer::Silent},
        {"says nothing after the authentication", "unix:path=" + Bus(TServe::AuthOnly, "auth"),
         TBusAnswer::Silent},
        {"takes no connection, its queue full", "unix:path=" + Bus(TServe::NeverAccepts, "full"),
         TBusAnswer::Silent},
        {"turns the authentication down", "unix:path=" + Bus(TServe::Rejects, "rejects"),
         TBusAnswer::Refuses},
        {"drops the connection", "unix:path=" + Bus(TServe::Closes, "closes"), TBusAnswer::Refuses},
        {"nothing listens", "unix:path=" + Folder + "/none", TBusAnswer::Refuses},
        {"abstract name, answers", "unix:abstract=" + Bus(TServe::Hello, "hello", true), TBusAnswer::Answers},
        {"abstract name, silent", "unix:abstract=" + Bus(TServe::AuthOnly, "auth", true), TBusAnswer::Silent},
        {"the runtime folder's bus", "unix:runtime=yes", TBusAnswer::Silent},
        {"the first entry that takes the connection, past a missing socket and a server-only entry",
         "unix:path=/nonexistent/bus;unix:tmpdir=/tmp;;unix:guid=00,path=" + Bus(TServe::AuthOnly, "second"),
         TBusAnswer::Silent},
        {"the entry after one that answers is not tried",
         "unix:path=" + Bus(TServe::Hello, "first") + ";unix:path=" + Bus(TServe::Silent, "after"),
         TBusAnswer::Answers},
        {"another transport first", "tcp:host=localhost,port=1;unix:path=" + Bus(TServe::Hello, "behind-tcp"),
         TBusAnswer::Unknown},
        {"a malformed list", "unix:path=" + Bus(TServe::AuthOnly, "malformed") + ";nocolon",
         TBusAnswer::Refuses},
        {"a bad escape", "unix:path=/tmp/%zz", TBusAnswer::Refuses},
        {"an empty list", "", TBusAnswer::Refuses},
    };
    std::vector<std::string> lists;
    for (const TCase& test : cases)
        lists.push_back(test.List);
    const std::vector<TBusAnswer> answers = ProbeBuses(lists, BusAnswerLimitMs);
    ASSERT_EQ(answers.size(), std::size(cases));
    for (size_t i = 0; i < answers.size(); ++i)
        EXPECT_EQ(answers[i], cases[i].Expected) << cases[i].What << ": " << cases[i].List;
}

TEST_F(TBusProbeTest, SetsAsideOnlyABusThatWouldHoldAClient) {
    const std::string silent = "unix:path=" + Bus(TServe::AuthOnly, "silent");
    const std::string answers = "unix:path=" + Bus(TServe::Hello, "answers");
    const std::string refuses = "unix:path=" + Folder + "/none";
    struct TCase {
        const char* Session; // nullptr: not given
        const char* System;
        const char* SessionAfter;
        const char* SystemAfter;
    };
    const TCase cases[] = {
        {silent.c_str(), answers.c_str(), NoBusAddress, answers.c_str()},
        {answers.c_str(), silent.c_str(), answers.c_str(), NoBusAddress},
        {refuses.c_str(), refuses.c_str(), refuses.c_str(), refuses.c_str()},
        // Not given: the user's own socket in the runtime folder, silent.
        {nullptr, refuses.c_str(), NoBusAddress, refuses.c_str()},
    };
    Bus(TServe::AuthOnly, "bus");
    for (const TCase& test : cases) {
        test.Session != nullptr ? setenv("DBUS_SESSION_BUS_ADDRESS", test.Session, 1)
                                : unsetenv("DBUS_SESSION_BUS_ADDRESS");
        setenv("DBUS_SYSTEM_BUS_ADDRESS", test.System, 1);
        SetAsideSilentBuses();
        EXPECT_STREQ(std::getenv("DBUS_SESSION_BUS_ADDRESS"), test.SessionAfter) << test.Session;
        EXPECT_STREQ(std::getenv("DBUS_SYSTEM_BUS_ADDRESS"), test.SystemAfter) << test.System;
    }
}

} // namespace
