// Moving a file to the desktop's trash on Linux, laid out as every desktop
// reads it: the home trash for a file on the home folder's volume, else the
// volume's own, each a folder of files and one of records saying where each
// came from. Done here, not by GIO's g_file_trash, which renames by path and
// so would move whatever stands there at that moment: here what was moved
// is looked at in the trash, and put back when it is not the file expected.
// GLib gives the user's folders, the mount table and the record's escaping;
// only the programs that trash link it.
#include "file_trash.h"
#include "os_files.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <gio/gunixmounts.h>
#include <glib.h>
#include <string>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {

// A string GLib allocated, freed with it.
std::string Taken(gchar* Text) {
    std::string taken = Text != nullptr ? Text : "";
    g_free(Text);
    return taken;
}

// The state a file's stat gives, as the file layer tells it.
TFileState StateFrom(const struct stat& St) {
    TFileState state;
    state.Id = {static_cast<uint64_t>(St.st_dev), static_cast<uint64_t>(St.st_ino)};
    state.Size = static_cast<int64_t>(St.st_size);
    state.Changed = static_cast<int64_t>(St.st_ctim.tv_sec) * 1000000000 + St.st_ctim.tv_nsec;
    return state;
}

// True when A and B are one entry, its data unchanged: a rename changes
// its change time, never its modification time.
bool SameEntry(const struct stat& A, const struct stat& B) {
    return A.st_dev == B.st_dev && A.st_ino == B.st_ino && A.st_size == B.st_size &&
           A.st_mtim.tv_sec == B.st_mtim.tv_sec && A.st_mtim.tv_nsec == B.st_mtim.tv_nsec;
}

// A trash: its folder, holding files/ and info/, and where the paths its
// records hold are taken from ("" for absolute paths).
struct TTrashFolder {
    std::string Root;
    std::string Top;
};

// Makes Path, where missing, a folder this user's alone. Returns 0 when it
// is a folder this user owns (not through a link), else why not.
int OwnFolder(const std::string& Path) {
    struct stat st;
    if (lstat(Path.c_str(), &st) != 0 && (mkdir(Path.c_str(), 0700) != 0 || lstat(Path.c_str(), &st) != 0))
        return errno;
    return S_ISDIR(st.st_mode) && st.st_uid == geteuid() ? 0 : EACCES;
}

// The top of the volume Device that Folder, absolute, is on.
std::string TopOf(std::string Folder, dev_t Device) {
    struct stat st;
    while (Folder != "/") {
        const std::string parent = Taken(g_path_get_dirname(Folder.c_str()));
        if (stat(parent.c_str(), &st) != 0 || st.st_dev != Device)
            break;
        Folder = parent;
    }
    return Folder;
}

// The trash for a file in Folder, absolute, with its two folders made.
// Returns 0, or why no trash can be had: a volume the desktop keeps to
// itself (/dev/shm, /run and the like) gets none.
int FindTrash(const std::string& Folder, TTrashFolder& Trash) {
    struct stat folder, home;
    if (stat(Folder.c_str(), &folder) != 0)
        return errno;
    if (stat(g_get_home_dir(), &home) == 0 && home.st_dev == folder.st_dev) {
        Trash = {Taken(g_build_filename(g_get_user_data_dir(), "Trash", nullptr)), ""};
        if (g_mkdir_with_parents(Trash.Root.c_str(), 0700) != 0)
            return errno;
    } else {
        GUnixMountEntry* mount = g_unix_mount_for(Folder.c_str(), nullptr);
        const bool internal = mount != nullptr && g_unix_mount_is_system_internal(mount);
        if (mount != nullptr)
            g_unix_mount_free(mount);
        if (internal)
            return FileErrorOfText(
                g_dgettext("glib20", "Trashing on system internal mounts is not supported"));
        const std::string top = TopOf(Folder, folder.st_dev);
        const std::string base = top == "/" ? "" : top;
        const std::string user = std::to_string(geteuid());
        // An administrator's .Trash, sticky, holds a folder for each user.
        struct stat shared;
        Trash = {base + "/.Trash/" + user, top};
        if (lstat((base + "/.Trash").c_str(), &shared) != 0 || !S_ISDIR(shared.st_mode) ||
            (shared.st_mode & S_ISVTX) == 0 || OwnFolder(Trash.Root) != 0) {
            Trash.Root = base + "/.Trash-" + user;
            if (const int error = OwnFolder(Trash.Root))
                return error;
        }
    }
    for (const char* part : {"/files", "/info"})
        if (mkdir((Trash.Root + part).c_str(), 0700) != 0 && errno != EEXIST)
            return errno;
    return 0;
}

// The Count-th name tried for Name in the trash: "a.mp4", "a.2.mp4", ...
std::string TrashName(const std::string& Name, int Count) {
    if (Count == 1)
        return Name;
    const size_t dot = Name.find('.', 1);
    const std::string number = "." + std::to_string(Count);
    return dot == std::string::npos ? Name + number : Name.substr(0, dot) + number + Name.substr(dot);
}

// The record of Full, trashed now into Trash.
std::string RecordOf(const std::string& Full, const TTrashFolder& Trash) {
    std::string original = Full;
    if (!Trash.Top.empty() && Trash.Top != "/" && Full.compare(0, Trash.Top.size() + 1, Trash.Top + "/") == 0)
        original = Full.substr(Trash.Top.size() + 1);
    else if (Trash.Top == "/")
        original = Full.substr(1);
    GDateTime* now = g_date_time_new_now_local();
    const std::string date = Taken(g_date_time_format(now, "%Y-%m-%dT%H:%M:%S"));
    g_date_time_unref(now);
    return "[Trash Info]\nPath=" + Taken(g_uri_escape_string(original.c_str(), "/", FALSE)) +
           "\nDeletionDate=" + date + "\n";
}

// Writes Text as the new record at Path. Returns 0, EEXIST when a record
// of that name is there, or why it could not be written (none left then).
int WriteRecord(const std::string& Path, const std::string& Text) {
    const int fd = open(Path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return errno;
    errno = 0;
    const bool written = write(fd, Text.data(), Text.size()) == static_cast<ssize_t>(Text.size());
    int error = written ? 0 : errno != 0 ? errno : EIO; // a short write tells no cause
    if (close(fd) != 0 && error == 0)
        error = errno;
    if (error != 0)
        unlink(Path.c_str());
    return error;
}

// Renames From to To, never over a file at To. Where the file system knows
// no such rename, From into the trash is renamed plainly once To is seen
// free (the trash is this user's own), and back out it is linked and then
// unlinked, which fails on a file at To. Returns 0, or why not.
int MoveNoReplace(const std::string& From, const std::string& To, bool IntoTrash) {
    if (renameat2(AT_FDCWD, From.c_str(), AT_FDCWD, To.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL)
        return errno;
    struct stat st;
    if (IntoTrash)
        return lstat(To.c_str(), &st) == 0 ? EEXIST : rename(From.c_str(), To.c_str()) == 0 ? 0 : errno;
    if (link(From.c_str(), To.c_str()) != 0)
        return errno;
    unlink(From.c_str());
    return 0;
}

} // namespace

// The entry at the path, a link not followed, is what goes, as it was seen
// when the file it names (the same file, but for a link) was compared with
// Expected; the rename takes whatever is there by then, so the entry moved
// is compared with the one seen, and put back when another.
TTrashResult FileTrash(const std::string& Path, const TFileState& Expected, int& Error) {
    Error = 0;
    if (Path.empty())
        return TTrashResult::Changed;
    const std::string full = Taken(g_canonicalize_filename(Path.c_str(), nullptr));
    struct stat own, named;
    if (lstat(full.c_str(), &own) != 0)
        return TTrashResult::Changed;
    named = own;
    if ((S_ISLNK(own.st_mode) && stat(full.c_str(), &named) != 0) || !S_ISREG(named.st_mode) ||
        !(StateFrom(named) == Expected))
        return TTrashResult::Changed;
    const std::string folder = Taken(g_path_get_dirname(full.c_str()));
    TTrashFolder trash;
    if ((Error = FindTrash(folder, trash)) != 0) {
        // A read-only volume is the cause, whatever else was found: on such
        // a volume no trash is ever made or written.
        struct statvfs vfs;
        if (statvfs(folder.c_str(), &vfs) == 0 && (vfs.f_flag & ST_RDONLY) != 0)
            Error = EROFS;
        return TTrashResult::Failed;
    }
    const std::string name = Taken(g_path_get_basename(full.c_str()));
    const std::string record = RecordOf(full, trash);
    std::string moved, info;
    for (int count = 1;; ++count) {
        const std::string trashName = TrashName(name, count);
        info = trash.Root + "/info/" + trashName + ".trashinfo";
        moved = trash.Root + "/files/" + trashName;
        int error = WriteRecord(info, record);
        if (error == 0) {
            error = MoveNoReplace(full, moved, true);
            if (error != 0)
                unlink(info.c_str());
        }
        if (error == 0)
            break;
        if (error == ENOENT && lstat(full.c_str(), &named) != 0)
            return TTrashResult::Changed; // gone since it was seen
        if (error != EEXIST) {
            Error = error;
            return TTrashResult::Failed;
        }
    }
    struct stat got;
    if (lstat(moved.c_str(), &got) == 0 && SameEntry(got, own))
        return TTrashResult::Trashed;
    if ((Error = MoveNoReplace(moved, full, false)) != 0)
        return TTrashResult::Stranded;
    unlink(info.c_str());
    return TTrashResult::Changed;
}
