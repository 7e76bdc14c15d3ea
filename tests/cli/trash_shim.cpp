// Preloaded into recjoin-cli by cli-table.sh: before the first file goes to
// the desktop's trash, runs the shell command in RECJOIN_BEFORE_TRASH once,
// as another program that changes an input between the check of a join and
// the trash would. Then passes every call on to GIO.
#include <cstdlib>
#include <dlfcn.h>

extern "C" int g_file_trash(void* File, void* Cancellable, void** Error) {
    static bool ran = false;
    const char* command = std::getenv("RECJOIN_BEFORE_TRASH");
    if (!ran && command != nullptr) {
        ran = true;
        // The shell gets neither this shim nor the sanitizers preloaded.
        unsetenv("LD_PRELOAD");
        if (std::system(command) != 0)
            std::abort();
    }
    using TTrash = int (*)(void*, void*, void**);
    const auto trash = reinterpret_cast<TTrash>(dlsym(RTLD_NEXT, "g_file_trash"));
    return trash(File, Cancellable, Error);
}
