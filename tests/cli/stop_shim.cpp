// Preloaded into recjoin-cli by cli-table.sh: once the program has written
// to a file named RECJOIN_STOP_AFTER_WRITE (the name alone, without its
// folder), and that file holds at least RECJOIN_STOP_AT_SIZE bytes where
// that is set, it stops itself with SIGSTOP, once. The table then acts on
// a join that is mid-way on a machine of any speed, and lets it go on with
// SIGCONT. Every call is passed on as it is. Wine's own writes for the
// Windows program go through the same calls, so it is stopped the same way.
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/uio.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <unistd.h>

namespace {

bool Stopped = false;

// Whether descriptor Fd names a file called Name.
bool Names(int Fd, const char* Name) {
    char link[32];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", Fd);
    char path[PATH_MAX];
    const ssize_t length = readlink(link, path, sizeof path - 1);
    if (length <= 0)
        return false;
    path[length] = '\0';
    const char* slash = std::strrchr(path, '/');
    return std::strcmp(slash != nullptr ? slash + 1 : path, Name) == 0;
}

void StopAfter(int Fd, ssize_t Written) {
    const char* name = std::getenv("RECJOIN_STOP_AFTER_WRITE");
    if (Stopped || Written <= 0 || name == nullptr)
        return;
    const int saved = errno;
    const char* atSize = std::getenv("RECJOIN_STOP_AT_SIZE");
    struct stat st;
    const bool bigEnough =
        atSize == nullptr || (fstat(Fd, &st) == 0 && st.st_size >= std::strtoll(atSize, nullptr, 10));
    if (bigEnough && Names(Fd, name)) {
        Stopped = true;
        raise(SIGSTOP);
    }
    errno = saved;
}

template <typename T> T Next(const char* Name) {
    return reinterpret_cast<T>(dlsym(RTLD_NEXT, Name));
}

} // namespace

extern "C" ssize_t write(int Fd, const void* Data, size_t Count) {
    static const auto next = Next<ssize_t (*)(int, const void*, size_t)>("write");
    const ssize_t written = next(Fd, Data, Count);
    StopAfter(Fd, written);
    return written;
}

extern "C" ssize_t pwrite(int Fd, const void* Data, size_t Count, off_t At) {
    static const auto next = Next<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite");
    const ssize_t written = next(Fd, Data, Count, At);
    StopAfter(Fd, written);
    return written;
}

extern "C" ssize_t pwrite64(int Fd, const void* Data, size_t Count, off64_t At) {
    static const auto next = Next<ssize_t (*)(int, const void*, size_t, off64_t)>("pwrite64");
    const ssize_t written = next(Fd, Data, Count, At);
    StopAfter(Fd, written);
    return written;
}

extern "C" ssize_t writev(int Fd, const struct iovec* Pieces, int Count) {
    static const auto next = Next<ssize_t (*)(int, const struct iovec*, int)>("writev");
    const ssize_t written = next(Fd, Pieces, Count);
    StopAfter(Fd, written);
    return written;
}

extern "C" ssize_t pwritev(int Fd, const struct iovec* Pieces, int Count, off_t At) {
    static const auto next = Next<ssize_t (*)(int, const struct iovec*, int, off_t)>("pwritev");
    const ssize_t written = next(Fd, Pieces, Count, At);
    StopAfter(Fd, written);
    return written;
}

extern "C" ssize_t copy_file_range(int In, off64_t* InAt, int Out, off64_t* OutAt, size_t Count,
                                   unsigned Flags) {
    static const auto next =
        Next<ssize_t (*)(int, off64_t*, int, off64_t*, size_t, unsigned)>("copy_file_range");
    const ssize_t copied = next(In, InAt, Out, OutAt, Count, Flags);
    StopAfter(Out, copied);
    return copied;
}
