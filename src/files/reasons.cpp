// The words of the reasons that a read or a save gives.
#include "files/reasons.h"

#include "files/file_primitives.h"

namespace morvane::files {

// Builds the reasons shown to the user, phrased to stand inside a sentence: small first letter, no
// closing full stop. A system error goes from SystemFailure to ErrorText, which picks fixed words
// here or has AsReason reshape the system's text. The journal reasons test nothing themselves;
// their caller has already found which case holds.
const char* Words(Trouble trouble) {
    switch (trouble) {
        case Trouble::AccessDenied:
            return "access is denied";
        case Trouble::InUse:
            return "the file is in use by another program";
        case Trouble::DiskFull:
            return "the disk is full";
        case Trouble::NoDirectory:
            return "the directory does not exist";
        case Trouble::NoFile:
            return "the file or its directory does not exist";
        case Trouble::ReadOnlyDisk:
            return "the disk is read-only";
        case Trouble::DiskError:
            return "the disk could not be read or written";
        case Trouble::ChangedWhileRead:
            return "the file changed while it was read; try again";
    }
    // With no default label above, compilers can warn of an enumerator that lacks words.
    return "";
}

WriteResult SystemFailure(int error) {
    WriteResult result = WriteResult::Failure(ErrorText(error));
    // Set for EACCES and EPERM; a read-only disk (EROFS) does not count.
    result.accessDenied = KindOfError(error) == ErrorKind::NoAccess;
    return result;
}

std::string AsReason(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ' ||
                             text.back() == '.')) {
        text.pop_back();
    }
    // "Invalid argument" becomes "invalid argument", but a second capital marks an abbreviation,
    // which stays. The trimming may have left nothing, hence the check for empty.
    if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z' &&
        (text.size() < 2 || !(text[1] >= 'A' && text[1] <= 'Z'))) {
        text[0] = static_cast<char>(text[0] - 'A' + 'a');
    }
    return text;
}

std::string UnreadableJournalReason(const NativePath& journal, std::string_view writer) {
    return "a save of the file by " + std::string(writer) + " was interrupted, and its journal, " +
           journal.utf8() + ", which puts the file right, cannot be read by this user";
}

// Chosen by size before any byte is read.
std::string OversizedJournalReason(const NativePath& journal) {
    return "the journal " + journal.utf8() +
           " is larger than any journal of Morvane; remove it by hand once the file is known good";
}

// Given when the journal does not decode, its times do not prove the file untouched and no running
// save holds it.
std::string DamagedJournalReason(const NativePath& journal) {
    return "the journal of an interrupted save, " + journal.utf8() +
           ", is damaged, and may hold the only copy of the file's old bytes: check the file, then "
           "remove the journal by hand";
}

// Replay keeps such a journal, so it stays until one of these two steps is taken.
std::string OtherFormatJournalReason(const NativePath& journal, std::string_view formatLine) {
    return "a save by another version of Morvane was interrupted, and its journal, " +
           journal.utf8() + " (\"" + std::string(formatLine) +
           "\"), is one this version cannot read: start the Morvane that wrote it to put the file "
           "right, or remove the journal by hand once the file is known good";
}

}  // namespace morvane::files
