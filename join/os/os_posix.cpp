// POSIX file layer: descriptors are the handles.
#include "os_files.h"
#include "path_names.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <linux/magic.h>
#include <mutex>
#include <string_view>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/vfs.h>
#include <sys/xattr.h>
#include <system_error>
#include <unistd.h>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

TFileLayer& SystemFileLayer() {
    static TSystemFileLayer layer;
    return layer;
}

namespace {

// Sorts a failed open of Path by its errno, looking at what is there when
// the error alone cannot tell a missing or unusual entry from a file that
// exists but was refused.
TOpenError OpenErrorOf(const std::string& Path, int Error) {
    switch (Error) {
    case ENOENT:
    case ENOTDIR:
    case ELOOP:
        return TOpenError::Missing;
    case ENXIO: // a socket, or a device with nothing behind it
    case ENODEV:
    case EISDIR:
        return TOpenError::NotRegular;
    default:
        break;
    }
    struct stat st;
    if (stat(Path.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
        return TOpenError::NotRegular;
    return TOpenError::Unreadable;
}

// Opens Path without blocking on a FIFO or device and keeps the descriptor
// only when it is a regular file, then in blocking mode; a file it creates
// is its owner's alone. Returns -1 with Error set (EINVAL standing for "not
// a regular file") otherwise.
int OpenRegular(const std::string& Path, int Flags, int& Error) {
    const int fd = open(Path.c_str(), Flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0600);
    if (fd < 0) {
        Error = errno;
        return -1;
    }
    struct stat st;
    const bool known = fstat(fd, &st) == 0;
    if (!known || !S_ISREG(st.st_mode)) {
        Error = known ? EINVAL : errno;
        close(fd);
        return -1;
    }
    const int flags = fcntl(fd, F_GETFL);
    if (flags != -1)
        fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    Error = 0;
    return fd;
}

} // namespace

THandle TSystemFileLayer::OpenInput(const std::string& Path, TOpenError& Kind, int& Error) {
    int error = 0;
    const int fd = OpenRegular(Path, O_RDONLY, error);
    Error = error;
    // Read from start to end, by the join and by its check: a larger
    // read-ahead where the file is not in memory.
    if (fd >= 0)
        posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    Kind = fd >= 0 ? TOpenError::None : error == EINVAL ? TOpenError::NotRegular : OpenErrorOf(Path, error);
    return fd;
}

namespace {

// The permission bits the umask leaves a new file: from the kernel's record
// of it where there is one, else by setting it and back, which another
// thread creating a file at that moment could see.
mode_t UmaskMode() {
    unsigned mask = 0;
    bool found = false;
    if (FILE* status = fopen("/proc/self/status", "re")) {
        char line[256];
        while (!found && fgets(line, sizeof line, status) != nullptr)
            found = sscanf(line, "Umask: %o", &mask) == 1;
        fclose(status);
    }
    if (!found) {
        mask = umask(0);
        umask(static_cast<mode_t>(mask));
    }
    return 0666 & ~static_cast<mode_t>(mask);
}

} // namespace

THandle TSystemFileLayer::CreateOutput(const std::string& Path, TAccess& Final, int& Error) {
    // Not O_TRUNC: the file is emptied only once it is known to be a regular
    // file and the lock shows that no other join holds it. A file made here
    // is known to be new only when the exclusive create made it.
    bool made = false;
    int error = 0;
    int fd = OpenRegular(Path, O_RDWR, error);
    if (fd < 0 && error == ENOENT) {
        fd = OpenRegular(Path, O_RDWR | O_CREAT | O_EXCL, error);
        made = fd >= 0;
        // Made meanwhile by another, or a link to a file not there yet: its
        // bits, owner-only if made here, are then the ones it keeps.
        if (fd < 0 && error == EEXIST)
            fd = OpenRegular(Path, O_RDWR | O_CREAT, error);
    }
    if (fd < 0) {
        Error = error;
        return NoHandle;
    }
    if (flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
        close(fd);
        Error = EWOULDBLOCK;
        return NoHandle;
    }
    struct stat st;
    if (fstat(fd, &st) != 0) {
        error = errno;
        close(fd);
        Error = error;
        return NoHandle;
    }
    // Best effort, as narrowing has always been: a file of another user's
    // that this one may write keeps its bits.
    const mode_t own = st.st_mode & 0777;
    if (!made && (own & 077) != 0)
        (void)fchmod(fd, own & 0700);
    // Only a file that holds something is emptied: truncating a new one would
    // make some file systems flush it early on close.
    if (st.st_size > 0 && ftruncate(fd, 0) != 0) {
        error = errno;
        if (!made)
            (void)fchmod(fd, own); // left as it was found
        close(fd);
        Error = error;
        return NoHandle;
    }
    Final = made ? UmaskMode() : own;
    Error = 0;
    return fd;
}

THandle TSystemFileLayer::ResumeOutput(const std::string& Path, const TFileState& Expected, int64_t Keep,
                                       TAccess& Final, int& Error) {
    int error = 0;
    const int fd = OpenRegular(Path, O_RDWR, error);
    if (fd < 0) {
        Error = error;
        return NoHandle;
    }
    auto refused = [&](int Why) {
        close(fd);
        Error = Why;
        return NoHandle;
    };
    if (flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK)
        return refused(EWOULDBLOCK);
    // Asked before anything changes it: its change time among the rest.
    TFileState now;
    struct stat st;
    if (!StateOf(fd, now) || !(now == Expected) || now.Size < Keep || fstat(fd, &st) != 0)
        return refused(0);
    const mode_t own = st.st_mode & 0777;
    if ((own & 077) != 0)
        (void)fchmod(fd, own & 0700);
    if ((now.Size > Keep && ftruncate(fd, static_cast<off_t>(Keep)) != 0) ||
        lseek(fd, static_cast<off_t>(Keep), SEEK_SET) != static_cast<off_t>(Keep)) {
        error = errno;
        (void)fchmod(fd, own); // left as it was found
        return refused(error);
    }
    Final = own;
    Error = 0;
    return fd;
}

int32_t TSystemFileLayer::Read(THandle Handle, void* Buffer, int32_t Count, int& Error) {
    auto* at = static_cast<char*>(Buffer);
    int32_t done = 0;
    while (done < Count) {
        const ssize_t n = read(Handle, at + done, static_cast<size_t>(Count - done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            Error = errno;
            return -1;
        }
        if (n == 0)
            break;
        done += static_cast<int32_t>(n);
    }
    Error = 0;
    return done;
}

int32_t TSystemFileLayer::Write(THandle Handle, const void* Buffer, int32_t Count, int& Error) {
    const auto* at = static_cast<const char*>(Buffer);
    int32_t done = 0;
    while (done < Count) {
        const ssize_t n = write(Handle, at + done, static_cast<size_t>(Count - done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            Error = errno;
            return -1;
        }
        if (n == 0) { // no progress, and no cause given
            Error = 0;
            return -1;
        }
        done += static_cast<int32_t>(n);
    }
    Error = 0;
    return done;
}

int64_t TSystemFileLayer::CopyRange(THandle In, THandle Out, int64_t Count, bool& Unsupported, int& Error) {
    Unsupported = false;
#ifdef __linux__
    ssize_t n;
    do
        n = copy_file_range(In, nullptr, Out, nullptr, static_cast<size_t>(Count), 0);
    while (n < 0 && errno == EINTR);
    const int error = n < 0 ? errno : 0;
    Error = error;
    if (n < 0)
        Unsupported = error == EXDEV || error == EINVAL || error == ENOSYS || error == EOPNOTSUPP ||
                      error == ETXTBSY || error == EPERM;
    return n;
#else
    (void)In, (void)Out, (void)Count;
    Unsupported = true;
    Error = ENOSYS;
    return -1;
#endif
}

int64_t TSystemFileLayer::Seek(THandle Handle, int64_t Offset, int& Error) {
    const off_t at = lseek(Handle, static_cast<off_t>(Offset), SEEK_SET);
    Error = at < 0 ? errno : 0;
    return at;
}

bool TSystemFileLayer::Close(THandle Handle, int& Error) {
    if (Handle == NoHandle) {
        Error = EBADF;
        return false;
    }
    // Linux frees the descriptor even when close fails, EINTR included: no retry.
    const bool closed = close(Handle) == 0;
    Error = closed ? 0 : errno;
    return closed;
}

void TSystemFileLayer::StartWriteBack(THandle Handle, int64_t Offset, int64_t Count) {
#ifdef __linux__
    // Only queues the pages for writing; it waits for none of them.
    sync_file_range(Handle, static_cast<off_t>(Offset), static_cast<off_t>(Count), SYNC_FILE_RANGE_WRITE);
#else
    (void)Handle, (void)Offset, (void)Count;
#endif
}

void TSystemFileLayer::Unreserve(THandle Handle) {
    // A truncate to the size it already has frees what lies past the end.
    struct stat st;
    if (fstat(Handle, &st) != 0)
        return;
    // Should it fail, the blocks stay reserved, which loses nothing.
    [[maybe_unused]] const int truncated = ftruncate(Handle, st.st_size);
}

void TSystemFileLayer::Reserve(THandle Handle, int64_t Bytes) {
#ifdef __linux__
    // KEEP_SIZE: the size grows only by what is written. A reservation
    // that failed part way may hold some blocks: they are given back.
    int result;
    do
        result = fallocate(Handle, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(Bytes));
    while (result != 0 && errno == EINTR);
    if (result != 0 && errno != EOPNOTSUPP && errno != ENOSYS)
        Unreserve(Handle);
#else
    (void)Handle, (void)Bytes;
#endif
}

bool TSystemFileLayer::Flush(THandle Handle, int& Error) {
    int result;
    do
        result = fdatasync(Handle);
    while (result != 0 && errno == EINTR);
    Error = result == 0 ? 0 : errno;
    return result == 0;
}

bool TSystemFileLayer::IsAt(THandle Handle, const std::string& Path) {
    struct stat held, named;
    if (fstat(Handle, &held) != 0)
        return true;
    if (stat(Path.c_str(), &named) != 0)
        return errno != ENOENT && errno != ENOTDIR;
    return held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

void FileIgnoreSizeLimitSignal() {
    signal(SIGXFSZ, SIG_IGN);
}

namespace {

// Whether the file at Handle has an access ACL beyond its permission bits.
// A file system without extended attributes has none; false in Known when
// it cannot be asked.
bool HasAccessAcl(int Handle, bool& Known) {
    Known = true;
    if (fgetxattr(Handle, "system.posix_acl_access", nullptr, 0) >= 0)
        return true;
    Known = errno == ENODATA || errno == ENOTSUP;
    return false;
}

} // namespace

// Who holds each class of the output, and what the input gives them there:
// its owner may always give themselves access to their own input, so only
// the output's group and others are bounded. A member of the output's group
// is in the input's group too when both groups are one, else may or may not
// be; anyone else is in the input's group or not. An ACL on the input gives
// named users and groups what its bits do not show; one on the output gives
// its group class to named users and groups who may be anyone.
bool TSystemFileLayer::NarrowAccess(TAccess& Access, THandle Input, THandle Output) {
    struct stat in, out;
    bool inKnown = false, outKnown = false;
    if (fstat(Input, &in) != 0 || fstat(Output, &out) != 0)
        return false;
    const bool inAcl = HasAccessAcl(Input, inKnown);
    const bool outAcl = HasAccessAcl(Output, outKnown);
    if (!inKnown || !outKnown)
        return false;
    Access &= in.st_mode & 0777;
    if (inAcl) {
        Access &= S_IRWXU;
        return true;
    }
    const TAccess group = (in.st_mode & S_IRWXG) >> 3;
    const TAccess others = in.st_mode & S_IRWXO;
    const bool sameGroup = in.st_gid == out.st_gid;
    const TAccess forGroup = sameGroup && !outAcl ? group : group & others;
    const TAccess forOthers = sameGroup ? others : group & others;
    Access &= S_IRWXU | forGroup << 3 | forOthers;
    return true;
}

// The set-ID bits go: writing the file has taken them anyway.
bool TSystemFileLayer::SetAccess(THandle Handle, TAccess Access) {
    struct stat st;
    if (fstat(Handle, &st) != 0)
        return false;
    const auto mode = static_cast<mode_t>(Access & 0777);
    return (st.st_mode & 07777) == mode || fchmod(Handle, mode) == 0;
}

bool FileKeepStandardDescriptors() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF)
            continue;
        // The lower ones are open by now, so the lowest free number is fd.
        const int opened = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
        if (opened != fd) {
            if (opened >= 0)
                close(opened);
            return false;
        }
    }
    return true;
}

bool TSystemFileLayer::SameIdentity(THandle A, THandle B) {
    struct stat a, b;
    if (A == NoHandle || B == NoHandle || fstat(A, &a) != 0 || fstat(B, &b) != 0)
        return false;
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// One stat and no open, so that thousands of names can be asked about at
// once. The permission bits stand in for an open. One stat tells all, so
// every depth is answered in full.
TFileInfo TSystemFileLayer::Info(const std::string& Path, int& Error, TInfoDepth /*Depth*/) {
    TFileInfo info;
    struct stat st;
    if (stat(Path.c_str(), &st) != 0) {
        Error = errno;
        info.Kind =
            Error == ENOENT || Error == ENOTDIR || Error == ELOOP ? TFileKind::Missing : TFileKind::Unknown;
        return info;
    }
    Error = 0;
    info.Id = {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
    info.Kind = S_ISREG(st.st_mode)   ? TFileKind::File
                : S_ISDIR(st.st_mode) ? TFileKind::Folder
                                      : TFileKind::Other;
    if (info.Kind != TFileKind::File)
        return info;
    info.Size = static_cast<int64_t>(st.st_size);
    info.Held = static_cast<int64_t>(st.st_blocks) * 512;
    // The program never changes its user; asking once saves a call per file.
    static const uid_t user = geteuid();
    info.Readable = user == 0 || (st.st_uid == user ? (st.st_mode & S_IRUSR) != 0
                                                    : (st.st_mode & (S_IRGRP | S_IROTH)) != 0);
    return info;
}

namespace {

TFileState StateFrom(const struct stat& St) {
    TFileState state;
    state.Id.Volume = static_cast<uint64_t>(St.st_dev);
    state.Id.Index = static_cast<uint64_t>(St.st_ino);
    state.Size = static_cast<int64_t>(St.st_size);
    state.Changed = static_cast<int64_t>(St.st_ctim.tv_sec) * 1000000000 + St.st_ctim.tv_nsec;
    return state;
}

} // namespace

bool TSystemFileLayer::StateOf(THandle Handle, TFileState& State) {
    struct stat st;
    if (fstat(Handle, &st) != 0)
        return false;
    State = StateFrom(st);
    return true;
}

bool TSystemFileLayer::StateAt(const std::string& Path, TFileState& State, bool& Link) {
    struct stat own, st;
    if (lstat(Path.c_str(), &own) != 0 || stat(Path.c_str(), &st) != 0)
        return false;
    Link = S_ISLNK(own.st_mode);
    State = StateFrom(st);
    return true;
}

bool TSystemFileLayer::ListMatches(const std::string&, std::vector<std::string>&, int& Error) {
    Error = ENOTSUP;
    return false;
}

namespace {

// Whether Entry, at Path, is a regular file, with Link set when it is a
// link to one: the listing tells most entries' kind, the rest are asked.
bool IsListedFile(const dirent& Entry, const std::string& Path, bool& Link) {
    Link = Entry.d_type == DT_LNK;
    if (Entry.d_type == DT_REG)
        return true;
    struct stat st;
    if (Entry.d_type == DT_UNKNOWN) {
        if (lstat(Path.c_str(), &st) != 0)
            return false;
        Link = S_ISLNK(st.st_mode);
        if (!Link)
            return S_ISREG(st.st_mode);
    }
    return Link && stat(Path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

} // namespace

bool TSystemFileLayer::ListFiles(const std::string& Folder, std::vector<TListedFile>& Files, int& Error) {
    DIR* dir = opendir(Folder.c_str());
    if (dir == nullptr) {
        Error = errno;
        return false;
    }
    const std::string prefix = !Folder.empty() && Folder.back() == '/' ? Folder : Folder + "/";
    std::vector<TListedFile> found;
    int error = 0;
    for (;;) {
        errno = 0;
        const dirent* entry = readdir(dir);
        if (entry == nullptr) {
            error = errno;
            break;
        }
        const std::string_view name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        TListedFile file{prefix + entry->d_name};
        if (IsListedFile(*entry, file.Path, file.Link))
            found.push_back(std::move(file));
    }
    closedir(dir);
    Error = error;
    if (error != 0)
        return false;
    Files.insert(Files.end(), std::make_move_iterator(found.begin()), std::make_move_iterator(found.end()));
    return true;
}

namespace {

// The system's own reading of Path, or empty when some part is missing.
std::string RealPath(const std::string& Path) {
    std::error_code ec;
    const fs::path real = fs::canonical(fs::path(Path), ec);
    return ec ? std::string() : real.native();
}

// Path made absolute, with its links followed as far as it exists and the
// rest taken by spelling ("." and ".." resolved, ".." above the root staying
// there), without a separator at the end; by spelling alone when the
// existing part cannot be asked about. The bytes of each name stay as they
// are.
std::string ResolvedPath(const std::string& Path) {
    std::error_code ec;
    const fs::path absolute = fs::absolute(fs::path(Path), ec);
    if (ec)
        return Path;
    fs::path resolved = fs::weakly_canonical(absolute, ec);
    if (ec)
        resolved = absolute.lexically_normal();
    // "a/b/" and "a/b" name one place.
    if (!resolved.has_filename() && resolved.has_relative_path())
        resolved = resolved.parent_path();
    return resolved.native();
}

bool IsPlainName(const std::string& Name) {
    return !Name.empty() && Name != "." && Name != "..";
}

} // namespace

bool TSystemFileLayer::SamePath(const std::string& A, const std::string& B) {
    // Different last names name different places, whatever the folders are;
    // this keeps a check over thousands of entries to one compare each.
    const std::string a = NameOf(A);
    const std::string b = NameOf(B);
    if (IsPlainName(a) && IsPlainName(b) && a != b)
        return false;
    return ResolvedPath(A) == ResolvedPath(B);
}

namespace {

// Below this many paths in one folder, asking each costs less than reading
// the folder.
constexpr size_t MinListed = 32;
// A folder much larger than the paths asked about in it is cheaper asked
// path by path: reading costs a small part of a stat per entry, and every
// entry takes at least 16 bytes of a folder's size on the file systems read.
constexpr uint64_t MaxFolderBytesPerPath = 512;

// File systems whose listings number each file as stat does.
bool ListsStatNumbers(int Folder) {
    struct statfs fs;
    if (fstatfs(Folder, &fs) != 0)
        return false;
    switch (static_cast<unsigned long>(fs.f_type)) {
    case EXT4_SUPER_MAGIC: // also ext2 and ext3
    case XFS_SUPER_MAGIC:
    case BTRFS_SUPER_MAGIC:
    case TMPFS_MAGIC:
    case F2FS_SUPER_MAGIC:
        return true;
    default:
        return false;
    }
}

// A mount point's path from /proc/self/mountinfo, whose octal escapes
// stand for space, tab, newline and backslash.
std::string Unescaped(const std::string& Field) {
    std::string path;
    for (size_t i = 0; i < Field.size(); ++i) {
        if (Field[i] == '\\' && i + 3 < Field.size() && Field[i + 1] >= '0' && Field[i + 1] <= '3') {
            path += static_cast<char>((Field[i + 1] - '0') * 64 + (Field[i + 2] - '0') * 8 +
                                      (Field[i + 3] - '0'));
            i += 3;
        } else {
            path += Field[i];
        }
    }
    return path;
}

// The folders that hold a mount point, as the process sees them: a file
// listed there may be another file mounted over it. False when the mounts
// cannot be read.
bool FoldersWithMounts(std::unordered_set<std::string>& Folders) {
    FILE* mounts = fopen("/proc/self/mountinfo", "re");
    if (mounts == nullptr)
        return false;
    char* line = nullptr;
    size_t capacity = 0;
    while (getline(&line, &capacity, mounts) > 0) {
        // ID, parent ID, major:minor, root, then the mount point.
        const char* field = line;
        for (int skipped = 0; skipped < 4 && field != nullptr; ++skipped) {
            field = strchr(field, ' ');
            if (field != nullptr)
                ++field;
        }
        if (field == nullptr)
            continue;
        const char* end = strchr(field, ' ');
        const std::string point = Unescaped(std::string(field, end != nullptr ? end : field + strlen(field)));
        if (point.size() > 1 && point.find('/') != std::string::npos)
            Folders.insert(ContainingFolder(point));
    }
    free(line);
    const bool read = !ferror(mounts);
    fclose(mounts);
    return read;
}

// Makes Known the identity of the paths at Indices, all in Folder and named
// there by Names, from one reading of the folder: each that the listing
// shows as a regular file gets the folder's device and the listed number.
// Leaves the rest (links, other kinds, names not listed) as they were, and
// all of them when the folder cannot be read this way.
void IdentitiesFromListing(const std::string& Folder, const std::vector<size_t>& Indices,
                           const std::vector<std::string>& Names,
                           const std::unordered_set<std::string>& MountFolders,
                           std::vector<TIdentityResult>& Results, std::vector<TFileIdentity>& Ids) {
    const int fd = open(Folder.c_str(), O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return;
    struct stat folder;
    const std::string real = RealPath(Folder);
    if (fstat(fd, &folder) != 0 || !ListsStatNumbers(fd) || real.empty() || MountFolders.count(real) != 0 ||
        static_cast<uint64_t>(folder.st_size) > Indices.size() * MaxFolderBytesPerPath) {
        close(fd);
        return;
    }
    DIR* dir = fdopendir(fd);
    if (dir == nullptr) {
        close(fd);
        return;
    }
    std::unordered_multimap<std::string_view, size_t> wanted;
    wanted.reserve(Indices.size());
    for (size_t i = 0; i < Indices.size(); ++i)
        wanted.emplace(Names[i], Indices[i]);
    errno = 0;
    while (const dirent* entry = readdir(dir)) {
        if (entry->d_type != DT_REG)
            continue;
        const auto found = wanted.equal_range(entry->d_name);
        for (auto it = found.first; it != found.second; ++it) {
            Results[it->second] = TIdentityResult::Known;
            Ids[it->second] = {static_cast<uint64_t>(folder.st_dev), static_cast<uint64_t>(entry->d_ino)};
        }
    }
    closedir(dir);
}

} // namespace

void TSystemFileLayer::Identities(const std::vector<std::string>& Paths,
                                  std::vector<TIdentityResult>& Results, std::vector<TFileIdentity>& Ids) {
    Results.assign(Paths.size(), TIdentityResult::Unknown);
    Ids.assign(Paths.size(), TFileIdentity());
    // The paths by the folder their text names, each with its last name.
    std::unordered_map<std::string, std::pair<std::vector<size_t>, std::vector<std::string>>> byFolder;
    for (size_t i = 0; i < Paths.size(); ++i) {
        std::string name = NameOf(Paths[i]);
        if (!IsPlainName(name))
            continue;
        auto& group = byFolder[ContainingFolder(Paths[i])];
        group.first.push_back(i);
        group.second.push_back(std::move(name));
    }
    std::unordered_set<std::string> mountFolders;
    bool mountsKnown = false;
    bool mountsRead = false;
    for (const auto& [folder, group] : byFolder) {
        if (group.first.size() < MinListed)
            continue;
        if (!mountsRead) {
            mountsRead = true;
            mountsKnown = FoldersWithMounts(mountFolders);
        }
        if (!mountsKnown)
            break;
        IdentitiesFromListing(folder, group.first, group.second, mountFolders, Results, Ids);
    }
    // What the listings did not settle is asked path by path.
    int error = 0;
    for (size_t i = 0; i < Paths.size(); ++i)
        if (Results[i] != TIdentityResult::Known)
            Results[i] = IdentityResultOf(Info(Paths[i], error, TInfoDepth::Identity), Ids[i]);
}

namespace {

// Where a file created at Path lands: Path, or where the links it names end,
// a link to nothing included (creating through it makes its target). Gives
// up after as many links as the system follows.
std::string LinkEnd(const std::string& Path) {
    std::string at = Path;
    struct stat st;
    for (int links = 0; links < 40 && lstat(at.c_str(), &st) == 0 && S_ISLNK(st.st_mode); ++links) {
        std::string target(static_cast<size_t>(st.st_size > 0 ? st.st_size : PATH_MAX) + 1, '\0');
        const ssize_t length = readlink(at.c_str(), target.data(), target.size());
        if (length <= 0 || static_cast<size_t>(length) >= target.size())
            break;
        target.resize(static_cast<size_t>(length));
        at = target[0] == '/' ? target : ContainingFolder(at) + "/" + target;
    }
    return at;
}

} // namespace

TVolumeRoom TSystemFileLayer::RoomAt(const std::string& Path) {
    TVolumeRoom room;
    // The file where it is there, else the folder it would be made in; the
    // blocks a regular file holds are given back as it is emptied.
    const std::string end = LinkEnd(Path);
    struct stat st;
    const bool there = stat(end.c_str(), &st) == 0;
    if (there && S_ISREG(st.st_mode))
        room.Held = static_cast<int64_t>(st.st_blocks) * 512;
    const std::string at = there ? end : ContainingFolder(end);
    // The process's own limit on the files it writes, where it has one.
    rlimit limit;
    if (getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
        room.ProcessLimit = static_cast<int64_t>(std::min<uint64_t>(limit.rlim_cur, INT64_MAX));
    struct statvfs vfs;
    // A file system that counts no blocks at all tells nothing of its room.
    if (statvfs(at.c_str(), &vfs) == 0 && vfs.f_blocks > 0) {
        // Root may also take the blocks kept back for it.
        const auto blocks = geteuid() == 0 ? vfs.f_bfree : vfs.f_bavail;
        room.Free = static_cast<int64_t>(blocks) * static_cast<int64_t>(vfs.f_frsize);
    }
    struct statfs fs;
    if (statfs(at.c_str(), &fs) == 0 && static_cast<unsigned long>(fs.f_type) == MSDOS_SUPER_MAGIC)
        room.LargestFile = FatLargestFile;
    return room;
}

THandle TSystemFileLayer::OpenUncached(const std::string& Path, TOpenError& Kind, int& Error) {
    const THandle fd = OpenInput(Path, Kind, Error);
    if (fd == NoHandle)
        return fd;
    // Drops the file's clean pages; a flushed file has no other kind. What
    // is read then comes from the disk, with the usual read-ahead, which
    // O_DIRECT would lose.
    posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    return fd;
}

TFailureCause FailureCauseOf(int Error) {
    switch (Error) {
    case ENOSPC:
        return TFailureCause::NoSpace;
    case EDQUOT:
        return TFailureCause::Quota;
    case EACCES:
    case EPERM:
        return TFailureCause::Permission;
    case EROFS:
        return TFailureCause::ReadOnly;
    case EIO:
        return TFailureCause::IoError;
    case EMFILE:
    case ENFILE:
        return TFailureCause::TooManyOpen;
    case EFBIG:
        return TFailureCause::TooLarge;
    case ENAMETOOLONG:
        return TFailureCause::NameTooLong;
    case ENOENT:
    case ENOTDIR:
        return TFailureCause::MissingFolder;
    case EWOULDBLOCK:
    case ETXTBSY:
    case EBUSY:
        return TFailureCause::InUse;
    default:
        return TFailureCause::Other;
    }
}

namespace {

// The texts FileErrorOfText stands codes for, far above any errno value.
constexpr int OwnErrorBase = 0x10000;

struct TOwnErrors {
    std::mutex Lock;
    std::vector<std::string> Texts;
};

TOwnErrors& OwnErrors() {
    static TOwnErrors errors;
    return errors;
}

} // namespace

int FileErrorOfText(const std::string& Text) {
    TOwnErrors& own = OwnErrors();
    const std::lock_guard<std::mutex> held(own.Lock);
    auto found = std::find(own.Texts.begin(), own.Texts.end(), Text);
    if (found == own.Texts.end()) {
        own.Texts.push_back(Text);
        found = own.Texts.end() - 1;
    }
    return OwnErrorBase + static_cast<int>(found - own.Texts.begin());
}

std::string SystemErrorText(int Error) {
    if (Error >= OwnErrorBase) {
        TOwnErrors& own = OwnErrors();
        const std::lock_guard<std::mutex> held(own.Lock);
        const auto index = static_cast<size_t>(Error - OwnErrorBase);
        if (index < own.Texts.size())
            return own.Texts[index];
    }
    return std::strerror(Error);
}
