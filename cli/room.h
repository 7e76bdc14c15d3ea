// Whether a join fits where its output goes, asked before its first byte.
#pragma once

#include <cstdint>

#include "file_io.h"

enum class TRoomVerdict {
    Fits,      // it fits, or what would tell is not known
    TooLarge,  // more than the largest file the file system holds
    TooLittle, // more than the room free to this user
};

// Whether a join that writes Needed bytes fits on a volume with Room, where
// an existing output of OldSize bytes (0 for none, -1 for a size not known)
// is emptied first and so frees its own room. Only a plain misfit is
// refused: an answer not known counts as room. The file-size limit is
// told first, as more room would not help.
TRoomVerdict RoomFor(int64_t Needed, int64_t OldSize, const TVolumeRoom& Room);
