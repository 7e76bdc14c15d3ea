// Preloaded into recjoin-cli by cli-table.sh: right before the first file
// is renamed into a trash (into a folder named "files"), after every look
// the program takes at it, runs the shell command in RECJOIN_BEFORE_TRASH
// once, as another program that changes or replaces an input in that
// moment would. Then passes every call on to the C library.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>

namespace {

void BeforeRename(const char* To) {
    static bool ran = false;
    const char* command = std::getenv("RECJOIN_BEFORE_TRASH");
    if (ran || command == nullptr || To == nullptr || std::strstr(To, "/files/") == nullptr)
        return;
    ran = true;
    // The shell gets neither this shim nor the sanitizers preloaded.
    unsetenv("LD_PRELOAD");
    if (std::system(command) != 0)
        std::abort();
}

} // namespace

extern "C" int rename(const char* From, const char* To) {
    BeforeRename(To);
    using TRename = int (*)(const char*, const char*);
    return reinterpret_cast<TRename>(dlsym(RTLD_NEXT, "rename"))(From, To);
}

extern "C" int renameat2(int FromFolder, const char* From, int ToFolder, const char* To, unsigned Flags) {
    BeforeRename(To);
    using TRename = int (*)(int, const char*, int, const char*, unsigned);
    return reinterpret_cast<TRename>(dlsym(RTLD_NEXT, "renameat2"))(FromFolder, From, ToFolder, To, Flags);
}
