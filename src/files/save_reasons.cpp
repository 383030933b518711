// The reasons of a save refused for a journal in its way.
#include "files/save_reasons.h"

namespace morvane::files {

// Words the refusals of a save that meets a journal it cannot use, each giving the journal's path
// so that a person can find it. The functions only build text.
std::string UnreadableJournalReason(const NativePath& journal, std::string_view writer) {
    // The view is copied into a string because + does not join a string and a view.
    return "a save of the file by " + std::string(writer) + " was interrupted, and its journal, " +
           journal.utf8() + ", which puts the file right, cannot be read by this user";
}

std::string OversizedJournalReason(const NativePath& journal) {
    return "the journal " + journal.utf8() +
           " is larger than any journal of Morvane; remove it by hand once the file is known good";
}

std::string OtherFormatJournalReason(const NativePath& journal, std::string_view formatLine) {
    // The format line goes between the quotes unchanged, so whatever it holds shows in the
    // message.
    return "a save by another version of Morvane was interrupted, and its journal, " +
           journal.utf8() + " (\"" + std::string(formatLine) +
           "\"), is one this version cannot read: start the Morvane that wrote it to put the file "
           "right, or remove the journal by hand once the file is known good";
}

}  // namespace morvane::files
