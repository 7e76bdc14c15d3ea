#include "desktop_bus.h"

#ifdef RECJOIN_DESKTOP_DBUS

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <dbus/dbus.h>
#include <deque>
#include <fcntl.h>
#include <initializer_list>
#include <mutex>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>

namespace {

const char* const BusService = "org.freedesktop.DBus";
const char* const BusPath = "/org/freedesktop/DBus";

// What Qt's accessibility bridge asks on the session bus as it starts:
// whether the accessibility bus's service is there, who holds it, whether
// accessibility is on (unless QT_LINUX_ACCESSIBILITY_ALWAYS_ON is set), and
// then that bus's address; on the accessibility bus, it registers with the
// registry.
const char* const AccessibilityService = "org.a11y.Bus";
const char* const AccessibilityPath = "/org/a11y/bus";
const char* const AccessibilityStatus = "org.a11y.Status";
const char* const RegistryService = "org.a11y.atspi.Registry";
const char* const RegistryPath = "/org/a11y/atspi/accessible/root";

// What a probe's child tells its parent, a byte at a time; its last word
// counts. Nothing at all, or only Hello, is a bus that would hold a client.
constexpr char SaidHello = 'H';
constexpr char AnsweredAll = 'A';
constexpr char Failed = 'R';

// A private connection to Address through Hello, or to libdbus's own
// default for Bus when Address is empty, as Qt makes it; nullptr when it
// failed. A bus that goes away never ends the process (libdbus's default for
// a bus connection). The default way holds a lock of libdbus, which Qt's own
// connections wait for, until the bus has said hello: on a thread beside the
// window's, only an address is used.
DBusConnection* OpenBus(DBusBusType Bus, const std::string& Address) {
    DBusError error;
    dbus_error_init(&error);
    DBusConnection* connection = nullptr;
    if (Address.empty()) {
        connection = dbus_bus_get_private(Bus, &error);
    } else if ((connection = dbus_connection_open_private(Address.c_str(), &error)) != nullptr &&
               !dbus_bus_register(connection, &error)) {
        dbus_connection_close(connection);
        dbus_connection_unref(connection);
        connection = nullptr;
    }
    dbus_error_free(&error);
    if (connection != nullptr)
        dbus_connection_set_exit_on_disconnect(connection, FALSE);
    return connection;
}

// The address libdbus itself takes for Bus as the environment stands.
std::string BusAddress(DBusBusType Bus) {
    const bool system = Bus == DBUS_BUS_SYSTEM;
    const char* given = std::getenv(system ? "DBUS_SYSTEM_BUS_ADDRESS" : "DBUS_SESSION_BUS_ADDRESS");
    if (given != nullptr && *given != '\0')
        return given;
    if (system)
        return "unix:path=/var/run/dbus/system_bus_socket";
    // The user's own socket in the runtime folder, else a bus started for
    // the X display.
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    const std::string path = runtime != nullptr ? std::string(runtime) + "/bus" : std::string();
    struct stat status {};
    if (runtime == nullptr || ::stat(path.c_str(), &status) != 0 || !S_ISSOCK(status.st_mode) ||
        status.st_uid != ::getuid())
        return "autolaunch:";
    char* escaped = dbus_address_escape_value(path.c_str());
    const std::string address = escaped != nullptr ? "unix:path=" + std::string(escaped) : "autolaunch:";
    dbus_free(escaped);
    return address;
}

void CloseBus(DBusConnection*& Connection) {
    if (Connection == nullptr)
        return;
    dbus_connection_close(Connection);
    dbus_connection_unref(Connection);
    Connection = nullptr;
}

// A call with string arguments only; nullptr when out of memory.
DBusMessage* Call(const char* Service, const char* Path, const char* Interface, const char* Member,
                  std::initializer_list<const char*> Arguments = {}) {
    DBusMessage* message = dbus_message_new_method_call(Service, Path, Interface, Member);
    for (const char* argument : Arguments)
        if (message != nullptr)
            dbus_message_append_args(message, DBUS_TYPE_STRING, &argument, DBUS_TYPE_INVALID);
    return message;
}

// A call's answer: whether one came in time (a reply or an error), and the
// reply.
struct TAnswer {
    bool Came = false;
    DBusMessage* Reply = nullptr; // nullptr on an error
    TAnswer() = default;
    TAnswer(const TAnswer&) = delete;
    TAnswer& operator=(const TAnswer&) = delete;
    ~TAnswer() {
        if (Reply != nullptr)
            dbus_message_unref(Reply);
    }
    // The reply's first argument when it is of Type.
    bool First(int Type, void* Value) const {
        DBusMessageIter iter;
        if (Reply == nullptr || !dbus_message_iter_init(Reply, &iter) ||
            dbus_message_iter_get_arg_type(&iter) != Type)
            return false;
        dbus_message_iter_get_basic(&iter, Value);
        return true;
    }
};

// Message sent on Connection (and taken), its answer waited for at most
// TimeoutMs into Answer.
void Ask(DBusConnection* Connection, DBusMessage* Message, int TimeoutMs, TAnswer& Answer) {
    if (Message == nullptr)
        return;
    DBusError error;
    dbus_error_init(&error);
    Answer.Reply = dbus_connection_send_with_reply_and_block(Connection, Message, TimeoutMs, &error);
    Answer.Came = Answer.Reply != nullptr || (!dbus_error_has_name(&error, DBUS_ERROR_NO_REPLY) &&
                                              !dbus_error_has_name(&error, DBUS_ERROR_TIMEOUT));
    dbus_error_free(&error);
    dbus_message_unref(Message);
}

// The accessibility bus at Address as Qt reaches it, through the registry's
// answer: AnsweredAll, Failed for a connection that failed, or 0 when
// something went unanswered.
char AskAccessibilityBus(const std::string& Address) {
    DBusConnection* bus = OpenBus(DBUS_BUS_SESSION, Address);
    if (bus == nullptr)
        return Failed;
    TAnswer ping;
    Ask(bus, Call(RegistryService, RegistryPath, DBUS_INTERFACE_PEER, "Ping"), DBUS_TIMEOUT_USE_DEFAULT,
        ping);
    CloseBus(bus);
    return ping.Came ? AnsweredAll : 0;
}

// A property of the accessibility service that is true; false when it is
// not, or when an error came. Answered is false when nothing came in time.
bool AccessibilityOn(DBusConnection* Session, const char* Property, bool& Answered) {
    TAnswer answer;
    Ask(Session,
        Call(AccessibilityService, AccessibilityPath, DBUS_INTERFACE_PROPERTIES, "Get",
             {AccessibilityStatus, Property}),
        DBUS_TIMEOUT_USE_DEFAULT, answer);
    Answered = answer.Came;
    DBusMessageIter iter;
    DBusMessageIter variant;
    dbus_bool_t on = FALSE;
    if (answer.Reply == nullptr || !dbus_message_iter_init(answer.Reply, &iter) ||
        dbus_message_iter_get_arg_type(&iter) != DBUS_TYPE_VARIANT)
        return false;
    dbus_message_iter_recurse(&iter, &variant);
    if (dbus_message_iter_get_arg_type(&variant) != DBUS_TYPE_BOOLEAN)
        return false;
    dbus_message_iter_get_basic(&variant, &on);
    return on != FALSE;
}

// What Qt's accessibility bridge asks on the session bus, then on the
// accessibility bus; true when everything was answered.
bool AskAsQtDoes(DBusConnection* Session) {
    TAnswer owned;
    Ask(Session, Call(BusService, BusPath, BusService, "NameHasOwner", {AccessibilityService}),
        DBUS_TIMEOUT_USE_DEFAULT, owned);
    dbus_bool_t has = FALSE;
    if (!owned.Came || !owned.First(DBUS_TYPE_BOOLEAN, &has) || !has)
        return owned.Came;
    TAnswer owner;
    Ask(Session, Call(BusService, BusPath, BusService, "GetNameOwner", {AccessibilityService}),
        DBUS_TIMEOUT_USE_DEFAULT, owner);
    if (!owner.Came)
        return false;
    bool answered = true;
    const bool on = std::getenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON") != nullptr ||
                    AccessibilityOn(Session, "ScreenReaderEnabled", answered) ||
                    (answered && AccessibilityOn(Session, "IsEnabled", answered));
    if (!answered || !on)
        return answered;
    TAnswer address;
    Ask(Session, Call(AccessibilityService, AccessibilityPath, AccessibilityService, "GetAddress"),
        DBUS_TIMEOUT_USE_DEFAULT, address);
    const char* value = nullptr;
    if (!address.Came || !address.First(DBUS_TYPE_STRING, &value))
        return address.Came;
    return AskAccessibilityBus(value) != 0;
}

// The child's part: asks what Probe says, telling Report as it goes.
void RunProbe(const TBusProbe& Probe, int Report) {
    const auto tell = [Report](char Word) { return ::write(Report, &Word, 1) == 1; };
    if (Probe.Bus == TBusProbe::Accessibility) {
        if (const char word = AskAccessibilityBus(Probe.Address))
            tell(word);
        return;
    }
    DBusConnection* bus =
        OpenBus(Probe.Bus == TBusProbe::System ? DBUS_BUS_SYSTEM : DBUS_BUS_SESSION, Probe.Address);
    if (bus == nullptr) {
        tell(Failed);
        return;
    }
    if (tell(SaidHello) && (!Probe.AsQtDoes || Probe.Bus != TBusProbe::Session || AskAsQtDoes(bus)))
        tell(AnsweredAll);
}

int MsLeft(std::chrono::steady_clock::time_point Deadline) {
    const auto left = Deadline - std::chrono::steady_clock::now();
    return static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(left).count());
}

struct TChild {
    pid_t Pid = -1;
    int Heard = -1; // the read end of its pipe, -1 once it has ended
    char Last = 0;
};

// A child process running Probe; one that could not be started has ended
// without a word.
TChild StartProbe(const TBusProbe& Probe) {
    TChild child;
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0)
        return child;
    child.Pid = ::fork();
    if (child.Pid == 0) {
        ::close(ends[0]);
        RunProbe(Probe, ends[1]);
        ::_exit(0);
    }
    ::close(ends[1]);
    if (child.Pid < 0)
        ::close(ends[0]);
    else
        child.Heard = ends[0];
    return child;
}

} // namespace

std::vector<TBusAnswer> ProbeBuses(const std::vector<TBusProbe>& Probes, int LimitMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(LimitMs);
    std::vector<TChild> children;
    for (const TBusProbe& probe : Probes)
        children.push_back(StartProbe(probe));
    for (int left = MsLeft(deadline); left > 0; left = MsLeft(deadline)) {
        std::vector<pollfd> waiting;
        std::vector<TChild*> which;
        for (TChild& child : children)
            if (child.Heard >= 0) {
                waiting.push_back({child.Heard, POLLIN, 0});
                which.push_back(&child);
            }
        if (waiting.empty() || (::poll(waiting.data(), waiting.size(), left) < 0 && errno != EINTR))
            break;
        for (size_t k = 0; k < waiting.size(); ++k) {
            TChild& child = *which[k];
            char word = 0;
            const ssize_t got = waiting[k].revents != 0 ? ::read(child.Heard, &word, 1) : -1;
            if (got == 1)
                child.Last = word;
            // Its last word said, or it ended.
            if (got == 0 || (got < 0 && waiting[k].revents != 0 && errno != EINTR) || word == AnsweredAll ||
                word == Failed) {
                ::close(child.Heard);
                child.Heard = -1;
            }
        }
    }
    std::vector<TBusAnswer> answers;
    for (TChild& child : children) {
        if (child.Heard >= 0)
            ::close(child.Heard);
        if (child.Pid > 0) {
            ::kill(child.Pid, SIGKILL);
            while (::waitpid(child.Pid, nullptr, 0) < 0 && errno == EINTR) {
            }
        }
        answers.push_back(child.Last == AnsweredAll ? TBusAnswer::Answers
                          : child.Last == Failed    ? TBusAnswer::Refuses
                                                    : TBusAnswer::Silent);
    }
    return answers;
}

void SetAsideSilentBuses(int LimitMs) {
    // Given its own address, Qt's bridge goes straight to that bus and asks
    // nothing of the session bus.
    const char* accessibility = std::getenv("AT_SPI_BUS_ADDRESS");
    const bool accessibilityGiven = accessibility != nullptr && *accessibility != '\0';
    std::vector<TBusProbe> probes = {{TBusProbe::Session, "", !accessibilityGiven}, {TBusProbe::System, ""}};
    if (accessibilityGiven)
        probes.push_back({TBusProbe::Accessibility, accessibility});
    const std::vector<TBusAnswer> answers = ProbeBuses(probes, LimitMs);
    if (answers[0] == TBusAnswer::Silent)
        ::setenv("DBUS_SESSION_BUS_ADDRESS", NoBusAddress, 1);
    if (answers[1] == TBusAnswer::Silent)
        ::setenv("DBUS_SYSTEM_BUS_ADDRESS", NoBusAddress, 1);
    if (accessibilityGiven && answers[2] == TBusAnswer::Silent)
        ::setenv("AT_SPI_BUS_ADDRESS", NoBusAddress, 1);
}

namespace {

const char* const LauncherPath = "/org/recjoin/launcher";
const char* const LauncherInterface = "com.canonical.Unity.LauncherEntry";
// The installed desktop entry, by which the dock finds the window's launcher.
const char* const LauncherUri = "application://recjoin.desktop";

const char* const PortalService = "org.freedesktop.portal.Desktop";
const char* const PortalPath = "/org/freedesktop/portal/desktop";
const char* const PortalInhibit = "org.freedesktop.portal.Inhibit";
const char* const PortalRequest = "org.freedesktop.portal.Request";
constexpr dbus_uint32_t PortalSuspend = 4;

const char* const LoginService = "org.freedesktop.login1";
const char* const LoginPath = "/org/freedesktop/login1";
const char* const LoginManager = "org.freedesktop.login1.Manager";

// Updates kept for a thread that waits on a bus; older ones are dropped.
constexpr size_t MaxQueuedUpdates = 256;

void AppendEntry(DBusMessageIter& Dict, const char* Key, int Type, const char* Signature, const void* Value) {
    DBusMessageIter entry;
    DBusMessageIter variant;
    dbus_message_iter_open_container(&Dict, DBUS_TYPE_DICT_ENTRY, nullptr, &entry);
    dbus_message_iter_append_basic(&entry, DBUS_TYPE_STRING, &Key);
    dbus_message_iter_open_container(&entry, DBUS_TYPE_VARIANT, Signature, &variant);
    dbus_message_iter_append_basic(&variant, Type, Value);
    dbus_message_iter_close_container(&entry, &variant);
    dbus_message_iter_close_container(&Dict, &entry);
}

void AppendFlag(DBusMessageIter& Dict, const char* Key, const std::optional<bool>& Value) {
    if (!Value)
        return;
    const dbus_bool_t flag = *Value ? TRUE : FALSE;
    AppendEntry(Dict, Key, DBUS_TYPE_BOOLEAN, DBUS_TYPE_BOOLEAN_AS_STRING, &flag);
}

// The thread's side: its connections, made when first needed, and the hold.
class TDesktopThread {
public:
    TDesktopThread(std::string SessionAddress, std::string SystemAddress)
        : SessionAddress(std::move(SessionAddress)), SystemAddress(std::move(SystemAddress)) {}
    ~TDesktopThread() {
        GiveBack();
        for (DBusConnection* bus : {Session, System})
            if (bus != nullptr)
                dbus_connection_flush(bus);
        CloseBus(Session);
        CloseBus(System);
    }

    void Send(const TLauncherUpdate& Update) {
        DBusConnection* bus = Bus(Session, SessionTried, SessionAddress);
        DBusMessage* signal =
            bus != nullptr ? dbus_message_new_signal(LauncherPath, LauncherInterface, "Update") : nullptr;
        if (signal == nullptr)
            return;
        DBusMessageIter args;
        DBusMessageIter dict;
        dbus_message_iter_init_append(signal, &args);
        dbus_message_iter_append_basic(&args, DBUS_TYPE_STRING, &LauncherUri);
        dbus_message_iter_open_container(&args, DBUS_TYPE_ARRAY, "{sv}", &dict);
        AppendFlag(dict, "progress-visible", Update.Visible);
        if (Update.Progress) {
            const double progress = *Update.Progress;
            AppendEntry(dict, "progress", DBUS_TYPE_DOUBLE, DBUS_TYPE_DOUBLE_AS_STRING, &progress);
        }
        AppendFlag(dict, "urgent", Update.Urgent);
        dbus_message_iter_close_container(&args, &dict);
        dbus_connection_send(bus, signal, nullptr);
        dbus_message_unref(signal);
    }

    // Keep true: holds sleep off once for each time it is wanted, the
    // portal first (it works in and out of sandboxes and tells the user),
    // logind where there is no portal. Keep false: gives the hold back.
    void Want(bool Keep, const std::string& Why) {
        if (!Keep) {
            if (std::exchange(Tried, false))
                GiveBack();
            return;
        }
        if (std::exchange(Tried, true))
            return;
        // A bus that was not there at the last join may be now.
        SessionTried = SessionTried && Session != nullptr;
        SystemTried = SystemTried && System != nullptr;
        if (!HoldThroughPortal(Why))
            HoldThroughLogind(Why);
    }

    void Flush() {
        for (DBusConnection* bus : {Session, System})
            if (bus != nullptr)
                dbus_connection_flush(bus);
    }

private:
    std::string SessionAddress;
    std::string SystemAddress;
    DBusConnection* Session = nullptr;
    DBusConnection* System = nullptr;
    bool SessionTried = false;
    bool SystemTried = false;
    bool Tried = false;  // the hold asked for since it was last wanted
    std::string Handle;  // the portal's hold
    int Descriptor = -1; // logind's hold, held while open
    int Requests = 0;

    static DBusConnection* Bus(DBusConnection*& Connection, bool& Tried, const std::string& Address) {
        if (Connection != nullptr && !dbus_connection_get_is_connected(Connection))
            CloseBus(Connection);
        if (Connection == nullptr && !std::exchange(Tried, true))
            Connection = OpenBus(DBUS_BUS_SESSION, Address);
        return Connection;
    }

    bool HoldThroughPortal(const std::string& Why) {
        DBusConnection* bus = Bus(Session, SessionTried, SessionAddress);
        if (bus == nullptr)
            return false;
        // The request's object path is known before the answer, from the
        // caller's name on the bus, so that a late answer's hold is closed.
        std::string sender = dbus_bus_get_unique_name(bus);
        sender.erase(0, sender.rfind(':') + 1);
        for (char& c : sender)
            c = c == '.' ? '_' : c;
        const std::string token = "recjoin" + std::to_string(++Requests);
        const std::string request = std::string(PortalPath) + "/request/" + sender + "/" + token;
        DBusMessage* inhibit =
            dbus_message_new_method_call(PortalService, PortalPath, PortalInhibit, "Inhibit");
        if (inhibit == nullptr)
            return false;
        const char* window = "";
        const char* why = Why.c_str();
        const char* handleToken = token.c_str();
        DBusMessageIter args;
        DBusMessageIter dict;
        dbus_message_iter_init_append(inhibit, &args);
        dbus_message_iter_append_basic(&args, DBUS_TYPE_STRING, &window);
        dbus_message_iter_append_basic(&args, DBUS_TYPE_UINT32, &PortalSuspend);
        dbus_message_iter_open_container(&args, DBUS_TYPE_ARRAY, "{sv}", &dict);
        AppendEntry(dict, "reason", DBUS_TYPE_STRING, DBUS_TYPE_STRING_AS_STRING, &why);
        AppendEntry(dict, "handle_token", DBUS_TYPE_STRING, DBUS_TYPE_STRING_AS_STRING, &handleToken);
        dbus_message_iter_close_container(&args, &dict);
        TAnswer answer;
        Ask(bus, inhibit, DesktopAnswerTimeoutMs, answer);
        const char* handle = nullptr;
        if (answer.First(DBUS_TYPE_OBJECT_PATH, &handle)) {
            Handle = handle;
            return true;
        }
        if (!answer.Came) // made late, the hold would outlast the join
            Close(request);
        return false;
    }

    void HoldThroughLogind(const std::string& Why) {
        DBusConnection* bus = Bus(System, SystemTried, SystemAddress);
        if (bus == nullptr)
            return;
        TAnswer answer;
        Ask(bus,
            Call(LoginService, LoginPath, LoginManager, "Inhibit",
                 {"sleep", "recjoin", Why.c_str(), "block"}),
            DesktopAnswerTimeoutMs, answer);
        int descriptor = -1;
        if (answer.First(DBUS_TYPE_UNIX_FD, &descriptor))
            Descriptor = descriptor; // the reply gave this copy to the caller
    }

    void Close(const std::string& Request) {
        DBusMessage* close = Call(PortalService, Request.c_str(), PortalRequest, "Close");
        if (close == nullptr || Session == nullptr)
            return;
        dbus_connection_send(Session, close, nullptr);
        dbus_message_unref(close);
        dbus_connection_flush(Session);
    }

    void GiveBack() {
        if (!Handle.empty())
            Close(std::exchange(Handle, std::string()));
        if (Descriptor >= 0)
            ::close(std::exchange(Descriptor, -1));
    }
};

} // namespace

// What the window asked for, handed to the thread. Asked counts the
// window's requests, Done those the thread has carried out.
struct TDesktopCalls::TShared {
    std::mutex Lock;
    std::condition_variable Changed;
    std::condition_variable Caught;
    std::deque<TLauncherUpdate> Updates;
    bool Wanted = false;
    std::string Why;
    bool Quit = false;
    std::string SessionAddress; // as the environment gave them at the first call,
    std::string SystemAddress;  // a bus set aside among them
    uint64_t Asked = 0;
    uint64_t Done = 0;
};

namespace {

void Serve(const std::shared_ptr<TDesktopCalls::TShared>& Shared) {
    TDesktopThread desktop(Shared->SessionAddress, Shared->SystemAddress);
    for (;;) {
        std::deque<TLauncherUpdate> updates;
        bool wanted = false;
        std::string why;
        uint64_t asked = 0;
        {
            std::unique_lock<std::mutex> lock(Shared->Lock);
            Shared->Changed.wait(lock, [&] { return Shared->Quit || Shared->Asked != Shared->Done; });
            if (Shared->Asked == Shared->Done)
                return; // quit, everything carried out
            updates.swap(Shared->Updates);
            wanted = Shared->Wanted;
            why = Shared->Why;
            asked = Shared->Asked;
        }
        for (const TLauncherUpdate& update : updates)
            desktop.Send(update);
        desktop.Want(wanted, why);
        desktop.Flush();
        {
            std::lock_guard<std::mutex> lock(Shared->Lock);
            Shared->Done = asked;
        }
        Shared->Caught.notify_all();
    }
}

} // namespace

TDesktopCalls::TDesktopCalls() = default;

TDesktopCalls::~TDesktopCalls() {
    if (!Shared)
        return;
    std::unique_lock<std::mutex> lock(Shared->Lock);
    Shared->Wanted = false;
    Shared->Quit = true;
    ++Shared->Asked;
    Shared->Changed.notify_one();
    Shared->Caught.wait_for(lock, std::chrono::milliseconds(DesktopEndWaitMs),
                            [this] { return Shared->Done == Shared->Asked; });
}

void TDesktopCalls::Start() {
    dbus_threads_init_default();
    Shared = std::make_shared<TShared>();
    Shared->SessionAddress = BusAddress(DBUS_BUS_SESSION);
    Shared->SystemAddress = BusAddress(DBUS_BUS_SYSTEM);
    std::thread(Serve, Shared).detach();
}

void TDesktopCalls::Launcher(const TLauncherUpdate& Update) {
    if (!Shared)
        Start();
    std::lock_guard<std::mutex> lock(Shared->Lock);
    if (Shared->Updates.size() >= MaxQueuedUpdates)
        Shared->Updates.pop_front();
    Shared->Updates.push_back(Update);
    ++Shared->Asked;
    Shared->Changed.notify_one();
}

void TDesktopCalls::KeepAwake(bool Keep, const std::string& Why) {
    if (!Shared)
        Start();
    std::lock_guard<std::mutex> lock(Shared->Lock);
    Shared->Wanted = Keep;
    if (Keep)
        Shared->Why = Why;
    ++Shared->Asked;
    Shared->Changed.notify_one();
}

#else

std::vector<TBusAnswer> ProbeBuses(const std::vector<TBusProbe>& Probes, int) {
    return std::vector<TBusAnswer>(Probes.size(), TBusAnswer::Refuses);
}
void SetAsideSilentBuses(int) {}
struct TDesktopCalls::TShared {};
TDesktopCalls::TDesktopCalls() = default;
TDesktopCalls::~TDesktopCalls() = default;
void TDesktopCalls::Start() {}
void TDesktopCalls::Launcher(const TLauncherUpdate&) {}
void TDesktopCalls::KeepAwake(bool, const std::string&) {}

#endif
