// Runs a test's body in a child process, for what must not touch the test
// process itself: signals, limits, a user or descriptors of its own. The
// child reports a small result back through a pipe.
#pragma once

#ifndef _WIN32

#include <functional>
#include <optional>
#include <sys/wait.h>
#include <type_traits>
#include <unistd.h>

// Runs Body in a child and returns what it gave, or nothing when the child
// did not report: it crashed, was killed, or blocked past Seconds.
template <typename T> std::optional<T> InChild(const std::function<T()>& Body, unsigned Seconds = 20) {
    static_assert(std::is_trivially_copyable_v<T>, "the result crosses a pipe as bytes");
    int ends[2];
    if (pipe(ends) != 0)
        return std::nullopt;
    const pid_t pid = fork();
    if (pid == 0) {
        close(ends[0]);
        alarm(Seconds);
        const T result = Body();
        const bool sent = write(ends[1], &result, sizeof result) == static_cast<ssize_t>(sizeof result);
        _exit(sent ? 0 : 1);
    }
    close(ends[1]);
    T result{};
    size_t got = 0;
    while (pid > 0 && got < sizeof result) {
        const ssize_t n = read(ends[0], reinterpret_cast<char*>(&result) + got, sizeof result - got);
        if (n <= 0)
            break;
        got += static_cast<size_t>(n);
    }
    close(ends[0]);
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid || got != sizeof result)
        return std::nullopt;
    return result;
}

#endif
