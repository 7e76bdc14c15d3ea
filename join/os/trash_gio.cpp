// Moving a file to the desktop's trash on Linux, through GIO: it writes the
// trash's record of where the file came from and picks the trash for the
// file's volume (the home trash, or the volume's own). Only the programs
// that trash link GIO.
#include "os_files.h"

#include <cerrno>
#include <gio/gio.h>
#include <sys/statvfs.h>

namespace {

// The system error a GIO error stands for, so that its reason is told as
// any other; for one the table has no match for, a code that tells GLib's
// own message. Where Path's folder is on a read-only file system, that is
// the cause, whatever GIO says (it reports no trash to be found there).
int ErrnoOf(const GError* Failure, const std::string& Path) {
    gchar* folder = g_path_get_dirname(Path.c_str());
    struct statvfs vfs;
    const bool readOnly = statvfs(folder, &vfs) == 0 && (vfs.f_flag & ST_RDONLY) != 0;
    g_free(folder);
    if (readOnly)
        return EROFS;
    if (Failure == nullptr)
        return 0;
    if (Failure->domain == G_IO_ERROR) {
        switch (Failure->code) {
        case G_IO_ERROR_NOT_FOUND:
            return ENOENT;
        case G_IO_ERROR_PERMISSION_DENIED:
            return EACCES;
        case G_IO_ERROR_NO_SPACE:
            return ENOSPC;
        case G_IO_ERROR_READ_ONLY:
            return EROFS;
        case G_IO_ERROR_NOT_DIRECTORY:
            return ENOTDIR;
        case G_IO_ERROR_FILENAME_TOO_LONG:
            return ENAMETOOLONG;
        case G_IO_ERROR_TOO_MANY_OPEN_FILES:
            return EMFILE;
        case G_IO_ERROR_BUSY:
            return EBUSY;
        default:
            break;
        }
    }
    return Failure->message != nullptr ? FileErrorOfText(Failure->message) : 0;
}

} // namespace

// GIO renames the file into the trash and never deletes it: where no trash
// can take it, it fails.
bool FileTrash(const std::string& Path, int& Error) {
    Error = 0;
    GFile* file = g_file_new_for_path(Path.c_str());
    GError* failure = nullptr;
    const bool moved = g_file_trash(file, nullptr, &failure) != FALSE;
    g_object_unref(file);
    if (!moved) {
        Error = ErrnoOf(failure, Path);
        g_clear_error(&failure);
    }
    return moved;
}
