// The start-up probe of the desktop's buses, all probed at once as the
// start-up does, against a real private bus (run-with-bus-mocks.sh) and
// stand-ins that fail a client each its own way (silent-bus.py): which
// answer, which refuse, and which would hold a client; and the addresses of
// the silent ones set aside.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <ostream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "desktop_bus.h"

void PrintTo(TBusAnswer Answer, std::ostream* Out) {
    const char* const names[] = {"Answers", "Refuses", "Silent"};
    *Out << names[static_cast<int>(Answer)];
}

namespace {

// Far above what a bus on a loaded machine needs to answer, and what the
// silent rows take.
constexpr int LimitMs = 5000;

// A helper script of the tests' own, started with Arguments, until it is
// dropped; Line is the first line it printed.
class TScript {
public:
    explicit TScript(const std::vector<std::string>& Arguments) {
        int ends[2];
        if (pipe(ends) != 0)
            return;
        Pid = fork();
        if (Pid == 0) {
            dup2(ends[1], STDOUT_FILENO);
            close(ends[0]);
            close(ends[1]);
            std::vector<char*> argv;
            for (const std::string& argument : Arguments)
                argv.push_back(const_cast<char*>(argument.c_str()));
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            _exit(127);
        }
        close(ends[1]);
        char c = 0;
        while (read(ends[0], &c, 1) == 1 && c != '\n')
            Line += c;
        close(ends[0]);
    }
    ~TScript() {
        if (Pid > 0) {
            kill(Pid, SIGKILL);
            waitpid(Pid, nullptr, 0);
        }
    }
    TScript(const TScript&) = delete;
    TScript& operator=(const TScript&) = delete;
    std::string Line;

private:
    pid_t Pid = -1;
};

std::string Script(const char* Name) {
    return std::string(RECJOIN_TEST_SCRIPTS) + "/" + Name;
}

class TBusProbeTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/recjoin-bus-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        Folder = pattern;
        const char* real = std::getenv("DBUS_SESSION_BUS_ADDRESS");
        ASSERT_NE(real, nullptr);
        Real = real;
    }
    void TearDown() override {
        StandIns.clear();
        system(("rm -rf '" + Folder + "'").c_str());
    }

    // The address of a stand-in bus of Mode, on a socket of the folder or
    // on a TCP port ("tcp").
    std::string StandIn(const std::string& Mode, const std::string& Where = "") {
        const std::string socket = Where == "tcp" ? Where : Folder + "/" + std::to_string(StandIns.size());
        StandIns.push_back(std::make_unique<TScript>(
            std::vector<std::string>{"/usr/bin/python3", Script("silent-bus.py"), Mode, socket}));
        return StandIns.back()->Line;
    }

    std::string Folder;
    std::string Real; // the private session bus
    std::vector<std::unique_ptr<TScript>> StandIns;
};

struct TCase {
    const char* What;
    TBusProbe Probe;
    TBusAnswer Expected;
};

void Check(const std::vector<TCase>& Cases) {
    std::vector<TBusProbe> probes;
    for (const TCase& test : Cases)
        probes.push_back(test.Probe);
    const std::vector<TBusAnswer> answers = ProbeBuses(probes, LimitMs);
    ASSERT_EQ(answers.size(), Cases.size());
    for (size_t i = 0; i < answers.size(); ++i)
        EXPECT_EQ(answers[i], Cases[i].Expected) << Cases[i].What << ": " << Cases[i].Probe.Address;
}

TEST_F(TBusProbeTest, TellsWhichBusesWouldHoldAClient) {
    using P = TBusProbe;
    const std::string silent = StandIn("silent");
    const std::string silentPath = silent.substr(silent.find('=') + 1);
    const std::string hello = StandIn("hello");
    Check({
        {"a working bus, asked what Qt asks", {P::Session, Real}, TBusAnswer::Answers},
        {"a working bus, Hello only", {P::System, Real}, TBusAnswer::Answers},
        {"nothing listens", {P::Session, "unix:path=" + Folder + "/none"}, TBusAnswer::Refuses},
        {"a bus set aside", {P::Session, NoBusAddress}, TBusAnswer::Refuses},
        {"a malformed address", {P::Session, "nocolon"}, TBusAnswer::Refuses},
        {"never reads", {P::Session, silent}, TBusAnswer::Silent},
        {"says nothing after the authentication",
         {P::Session, StandIn("authentication")},
         TBusAnswer::Silent},
        {"meets each call with a message that is no reply",
         {P::Session, StandIn("noreply")},
         TBusAnswer::Silent},
        {"answers Hello and nothing else, asked what Qt asks", {P::Session, hello}, TBusAnswer::Silent},
        {"answers Hello and nothing else, Hello only", {P::System, hello}, TBusAnswer::Answers},
        {"a TCP port that never speaks", {P::Session, StandIn("silent", "tcp")}, TBusAnswer::Silent},
        {"a program that never speaks",
         {P::Session, "unixexec:path=/bin/sleep,argv0=sleep,argv1=60"},
         TBusAnswer::Silent},
        // libdbus's own reading of the address decides, as it does for Qt.
        {"a silent path, then one of nothing",
         {P::Session, "unix:path=" + silentPath + ",path=/nonexistent"},
         TBusAnswer::Silent},
        {"a silent path and the runtime folder",
         {P::Session, "unix:path=" + silentPath + ",runtime=yes"},
         TBusAnswer::Silent},
        {"an entry of nothing, then a silent one",
         {P::Session, "unix:path=/nonexistent;" + silent},
         TBusAnswer::Silent},
        {"an accessibility bus that never reads", {P::Accessibility, StandIn("silent")}, TBusAnswer::Silent},
        {"an accessibility bus with no registry to answer", {P::Accessibility, Real}, TBusAnswer::Answers},
        {"an accessibility bus that answers Hello only",
         {P::Accessibility, StandIn("hello")},
         TBusAnswer::Silent},
        {"no accessibility bus", {P::Accessibility, "unix:path=" + Folder + "/none"}, TBusAnswer::Refuses},
    });
}

// The session bus's accessibility service, held by a client that never
// answers, or naming a bus that never answers: Qt would wait on either.
TEST_F(TBusProbeTest, AsksTheAccessibilityBusTheSessionBusNames) {
    using P = TBusProbe;
    {
        TScript service({"/usr/bin/python3", Script("accessibility-bus.py")});
        ASSERT_EQ(service.Line, "ready");
        Check({{"the service never answers", {P::Session, Real}, TBusAnswer::Silent},
               {"not asked", {P::Session, Real, false}, TBusAnswer::Answers}});
    }
    for (const char* mode : {"silent", "hello"}) {
        TScript service({"/usr/bin/python3", Script("accessibility-bus.py"), StandIn(mode)});
        ASSERT_EQ(service.Line, "ready");
        Check({{mode, {P::Session, Real}, TBusAnswer::Silent}});
    }
    TScript service({"/usr/bin/python3", Script("accessibility-bus.py"), Real});
    ASSERT_EQ(service.Line, "ready");
    Check({{"the service names a working bus", {P::Session, Real}, TBusAnswer::Answers}});
}

TEST_F(TBusProbeTest, SetsAsideOnlyABusThatWouldHoldAClient) {
    const std::string silent = StandIn("authentication");
    const std::string refuses = "unix:path=" + Folder + "/none";
    struct TRow {
        std::string Session, System, Accessibility; // empty: not given
        std::string SessionAfter, SystemAfter, AccessibilityAfter;
    };
    const TRow rows[] = {
        {silent, Real, "", NoBusAddress, Real, ""},
        {Real, silent, "", Real, NoBusAddress, ""},
        {refuses, refuses, refuses, refuses, refuses, refuses},
        {Real, Real, silent, Real, Real, NoBusAddress},
    };
    for (const TRow& row : rows) {
        setenv("DBUS_SESSION_BUS_ADDRESS", row.Session.c_str(), 1);
        setenv("DBUS_SYSTEM_BUS_ADDRESS", row.System.c_str(), 1);
        row.Accessibility.empty() ? unsetenv("AT_SPI_BUS_ADDRESS")
                                  : setenv("AT_SPI_BUS_ADDRESS", row.Accessibility.c_str(), 1);
        SetAsideSilentBuses(LimitMs);
        EXPECT_EQ(std::getenv("DBUS_SESSION_BUS_ADDRESS"), row.SessionAfter) << row.Session;
        EXPECT_EQ(std::getenv("DBUS_SYSTEM_BUS_ADDRESS"), row.SystemAfter) << row.System;
        const char* accessibility = std::getenv("AT_SPI_BUS_ADDRESS");
        EXPECT_EQ(accessibility != nullptr ? accessibility : "", row.AccessibilityAfter) << row.Accessibility;
    }
    setenv("DBUS_SESSION_BUS_ADDRESS", Real.c_str(), 1);
    unsetenv("AT_SPI_BUS_ADDRESS");
}

} // namespace
