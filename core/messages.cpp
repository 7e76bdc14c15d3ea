/*
 * Turns the outcome of a join and system error numbers into text for the user. OutcomeError picks
 * the error number that belongs to the outcome, FailureReason finds the words for it, and
 * MessageWithReason and StatusWithReason append them to a text. TMissedEntries gathers the count
 * and first path that CompleteMessage takes.
 */
#include "messages.h"

const char* EndMessage(TJoinOutcome Outcome) {
    // With no default label, a compiler can warn when an outcome is added to the enum and not
    // handled here.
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

void TMissedEntries::Follow(const TStepReport& Step, const TInputList& List) {
    if (Step.Kind != TStepKind::EntryTaken || Step.Entry != TEntryResult::Missing)
        return;
    // The count is tested before it is raised, so only the first missing entry stores its path.
    if (Missed++ == 0)
        FirstPath = List.Item(Step.Index);
}

std::string CompleteMessage(int Missed, const std::string& FirstName) {
    if (Missed == 0)
        return Texts::JoinComplete;
    return Texts::MissedCountBefore + std::to_string(Missed) + Texts::MissedCountAfter + FirstName;
}

std::string StoppedMessage(int Joined) {
    if (Joined == 0)
        return Texts::StoppedEmpty;
    return Texts::StoppedCountBefore + std::to_string(Joined) + Texts::StoppedCountAfter;
}

std::string FailureReason(int Error) {
    // An empty reason makes the two functions below return their text alone, with no separator
    // left dangling.
    if (Error == 0)
        return std::string();
    switch (FailureCauseOf(Error)) {
    case TFailureCause::NoSpace:
        return Texts::ReasonNoSpace;
    case TFailureCause::Quota:
        return Texts::ReasonQuota;
    case TFailureCause::Permission:
        return Texts::ReasonPermission;
    case TFailureCause::ReadOnly:
        return Texts::ReasonReadOnly;
    case TFailureCause::IoError:
        return Texts::ReasonIoError;
    case TFailureCause::TooManyOpen:
        return Texts::ReasonTooManyOpen;
    case TFailureCause::TooLarge:
        return Texts::ReasonTooLarge;
    case TFailureCause::NameTooLong:
        return Texts::ReasonNameTooLong;
    case TFailureCause::MissingFolder:
        return Texts::ReasonMissingFolder;
    case TFailureCause::InUse:
        return Texts::ReasonInUse;
    case TFailureCause::Other:
        break;
    }
    // Causes without words of their own end here, with the system's text for the same number.
    return SystemErrorText(Error);
}

std::string MessageWithReason(const std::string& Text, int Error) {
    const std::string reason = FailureReason(Error);
    return reason.empty() ? Text : Text + Texts::ReasonLine + reason;
}

std::string StatusWithReason(const std::string& Text, int Error) {
    const std::string reason = FailureReason(Error);
    return reason.empty() ? Text : Text + Texts::ReasonSeparator + reason;
}

int OutcomeError(const TJoinJob& Job) {
    switch (Job.Outcome()) {
    case TJoinOutcome::WriteFailed:
        return Job.WriteError;
    case TJoinOutcome::ReadFailed:
        return Job.ReadError;
    // The 0 given for other outcomes becomes an empty reason in FailureReason, so their messages
    // carry none.
    default:
        return 0;
    }
}
