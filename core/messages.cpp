#include "messages.h"

const char* EndMessage(TJoinOutcome Outcome) {
    switch (Outcome) {
    case TJoinOutcome::OutputLost:
        return Texts::OutputLost;
    case TJoinOutcome::WriteFailed:
        return Texts::WriteFailed;
    case TJoinOutcome::ReadFailed:
        return Texts::ReadFailed;
    case TJoinOutcome::NothingJoined:
        return Texts::NothingJoined;
    case TJoinOutcome::Complete:
        break;
    }
    return Texts::JoinComplete;
}
