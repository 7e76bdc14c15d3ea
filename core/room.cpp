/*
 * Compares the bytes a join needs with the limits and free room of its volume, then words the
 * refusal from the same figures. A negative figure means not known and skips its test.
 */
#include "room.h"

#include <cstdio>

#include "messages.h"

TRoomVerdict RoomFor(int64_t Needed, const TVolumeRoom& Room) {
    if (Room.LargestFile >= 0 && Needed > Room.LargestFile)
        return TRoomVerdict::TooLarge;
    if (Room.ProcessLimit >= 0 && Needed > Room.ProcessLimit)
        return TRoomVerdict::OverLimit;
    // Needing 100 with 40 held and 50 free is refused, as 60 is more than 50; an exact fit passes.
    if (Room.Free >= 0 && Room.Held >= 0 && Needed - Room.Held > Room.Free)
        return TRoomVerdict::TooLittle;
    return TRoomVerdict::Fits;
}

std::string RoomRefusal(TRoomVerdict Verdict, int64_t Needed, const TVolumeRoom& Room) {
    // These defaults serve TooLittle; the two limit verdicts replace all three.
    const char* what = Texts::NoRoom;
    const char* bound = Texts::RoomFree;
    int64_t figure = Room.Free;
    if (Verdict == TRoomVerdict::TooLarge || Verdict == TRoomVerdict::OverLimit) {
        what = Verdict == TRoomVerdict::TooLarge ? Texts::TooLargeForVolume : Texts::TooLargeForProcess;
        bound = Texts::RoomLimit;
        figure = Verdict == TRoomVerdict::TooLarge ? Room.LargestFile : Room.ProcessLimit;
    }
    return what + (Texts::RoomNeeded + ByteFigure(Needed)) + ", " + bound + ByteFigure(figure);
}

// Units are decimal: 1500000000 shows as 1.50 GB, and anything below 1000000000 in MB.
std::string ByteFigure(int64_t Bytes) {
    char text[64];
    if (Bytes >= 1000000000)
        std::snprintf(text, sizeof text, "%.2f GB (%lld ", static_cast<double>(Bytes) / 1e9,
                      static_cast<long long>(Bytes));
    else
        std::snprintf(text, sizeof text, "%.1f MB (%lld ", static_cast<double>(Bytes) / 1e6,
                      static_cast<long long>(Bytes));
    return text + std::string(Texts::Bytes) + ")";
}
