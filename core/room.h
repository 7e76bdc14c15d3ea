// Whether a join fits where its output goes, asked before its first byte,
// and the refusal when it plainly does not: shared by the window and the
// command line.
#pragma once

#include <cstdint>
#include <string>

#include "file_io.h"

enum class TRoomVerdict {
    Fits,      // it fits, or what would tell is not known
    TooLarge,  // more than the largest file the file system holds
    OverLimit, // more than the largest file this process may write
    TooLittle, // more than the room free to this user
};

// Whether a join that writes Needed bytes fits as Room says of its output's
// path. A file already there is emptied first and so gives back the room it
// holds (Held; -1 for not known, which makes any free room enough). Only a
// plain misfit is refused: an answer not known counts as room. The
// file-size limits are told first, as more room would not help.
TRoomVerdict RoomFor(int64_t Needed, const TVolumeRoom& Room);

// The refusal of a join of Needed bytes with Verdict (not Fits): what
// stands in the way, then the bytes needed and the limit or the room free.
std::string RoomRefusal(TRoomVerdict Verdict, int64_t Needed, const TVolumeRoom& Room);

// A count of bytes as a message shows it: rounded in MB or GB, then exact.
std::string ByteFigure(int64_t Bytes);
