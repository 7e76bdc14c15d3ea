// POSIX file layer: descriptors are the handles.
#include "file_io.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

THandle FileOpenInput(const std::string& Path) {
    // O_NONBLOCK keeps a FIFO without a writer from blocking the open; only
    // regular files are taken, so the flag changes nothing for what is read.
    const int fd = open(Path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return NoHandle;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return NoHandle;
    }
    const int flags = fcntl(fd, F_GETFL);
    if (flags != -1)
        fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return fd;
}

THandle FileCreateOutput(const std::string& Path) {
    // Not O_TRUNC: the file is emptied only once the lock shows that no other
    // join holds it.
    const int fd = open(Path.c_str(), O_RDWR | O_CREAT | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd < 0)
        return NoHandle;
    if (flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
        close(fd);
        return NoHandle;
    }
    struct stat st;
    // Only a file that holds something is emptied: truncating a new one would
    // make some file systems flush it early on close.
    if (fstat(fd, &st) != 0 || (S_ISREG(st.st_mode) && st.st_size > 0 && ftruncate(fd, 0) != 0)) {
        close(fd);
        return NoHandle;
    }
    return fd;
}

int32_t FileRead(THandle Handle, void* Buffer, int32_t Count) {
    auto* at = static_cast<char*>(Buffer);
    int32_t done = 0;
    while (done < Count) {
        const ssize_t n = read(Handle, at + done, static_cast<size_t>(Count - done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return -1;
        }
        if (n == 0)
            break;
        done += static_cast<int32_t>(n);
    }
    return done;
}

int32_t FileWrite(THandle Handle, const void* Buffer, int32_t Count) {
    const auto* at = static_cast<const char*>(Buffer);
    int32_t done = 0;
    while (done < Count) {
        const ssize_t n = write(Handle, at + done, static_cast<size_t>(Count - done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return -1;
        }
        if (n == 0)
            return -1;
        done += static_cast<int32_t>(n);
    }
    return done;
}

int64_t FileSeek(THandle Handle, int64_t Offset) {
    return lseek(Handle, static_cast<off_t>(Offset), SEEK_SET);
}

void FileClose(THandle Handle) {
    if (Handle != NoHandle)
        close(Handle);
}

bool FileSameIdentity(THandle A, THandle B) {
    struct stat a, b;
    if (A == NoHandle || B == NoHandle || fstat(A, &a) != 0 || fstat(B, &b) != 0)
        return false;
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// One stat and no open, so that thousands of names can be asked about at
// once. The permission bits stand in for an open; supplementary groups are
// not looked up, so a file readable only through one counts as readable.
int64_t FileInputSize(const std::string& Path) {
    struct stat st;
    if (stat(Path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return -1;
    // The program never changes its user; asking once saves a call per file.
    static const uid_t user = geteuid();
    const bool readable = user == 0 || (st.st_uid == user ? (st.st_mode & S_IRUSR) != 0
                                                          : (st.st_mode & (S_IRGRP | S_IROTH)) != 0);
    return readable ? static_cast<int64_t>(st.st_size) : -1;
}

bool FileIsFolder(const std::string& Path) {
    struct stat st;
    return stat(Path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

namespace {

// Path made absolute from the current folder, with ".", ".." and doubled
// slashes resolved by spelling; ".." above the root stays at the root.
std::string CleanAbsolutePath(const std::string& Path) {
    std::string full = Path;
    if (full.empty() || full[0] != '/') {
        std::string cwd(4096, '\0');
        while (getcwd(&cwd[0], cwd.size()) == nullptr) {
            if (errno != ERANGE)
                return Path;
            cwd.resize(cwd.size() * 2);
        }
        full = std::string(cwd.c_str()) + "/" + full;
    }
    std::vector<std::string> parts;
    size_t at = 0;
    while (at <= full.size()) {
        size_t end = full.find('/', at);
        if (end == std::string::npos)
            end = full.size();
        const std::string part = full.substr(at, end - at);
        if (part == "..") {
            if (!parts.empty())
                parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        at = end + 1;
    }
    std::string clean;
    for (const std::string& part : parts)
        clean += "/" + part;
    return clean.empty() ? "/" : clean;
}

} // namespace

bool FileSamePath(const std::string& A, const std::string& B) {
    return CleanAbsolutePath(A) == CleanAbsolutePath(B);
}
