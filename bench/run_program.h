// Starting another program from a bench: the command-line benches time
// recjoin-cli against cp and cmp by running each as a user would.
#pragma once

#include <string>
#include <vector>

#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

// Runs Args (Args[0] looked up on PATH) and waits for it. Returns its exit
// status, or -1 when it could not be started or did not end by exiting.
inline int RunProgram(const std::vector<std::string>& Args) {
    std::vector<char*> argv;
    for (const std::string& arg : Args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    pid_t pid;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    int status = 0;
    return waitpid(pid, &status, 0) == pid && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
