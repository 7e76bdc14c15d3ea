/*
 * Compares a join's size with the volume's limits; a negative limit means not known and refuses
 * nothing.
 */
#include "room.h"

TRoomVerdict RoomFor(int64_t Needed, int64_t OldSize, const TVolumeRoom& Room) {
    if (Room.LargestFile >= 0 && Needed > Room.LargestFile)
        return TRoomVerdict::TooLarge;
    if (Room.Free >= 0 && OldSize >= 0 && Needed - OldSize > Room.Free)
        return TRoomVerdict::TooLittle;
    return TRoomVerdict::Fits;
}
