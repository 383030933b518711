// The save of a short file in place whose journals the tests write by hand, for c5ee.ini in the
// current directory.
#pragma once

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

#include "files/save_journal.h"
#include "files/save_names.h"
#include "support/file_identity.h"
#include "support/scratch_directory.h"

namespace morvane::testing {

inline const std::string kOld = "[Fieldbox]\nxpos=1\n[Other]\na=b\n";
inline const std::string kNew = "[Fieldbox]\nxpos=22\n[Other]\na=b\n";

// As long as kOld, and begins as it does not.
inline const std::string kEvil = "EVIL" + kOld.substr(4);

inline std::string Encoded(const files::SaveJournal& journal) {
    const files::JournalBytes encoded = files::EncodeJournal(journal);
    std::string bytes;
    for (const std::string_view piece : encoded.pieces()) bytes += piece;
    return bytes;
}

// A journal that would put kEvil over the whole file, which it finds torn between kEvil and the
// file's bytes with one changed: what another user or program could forge.
inline std::string ForgedJournal(std::uint64_t offset = 0, std::uint64_t newLength = 0) {
    const auto [volume, index] = IdentityOf("c5ee.ini");
    files::SaveJournal journal;
    journal.target = files::JournalTarget(NativeOf(std::filesystem::absolute("c5ee.ini")));
    journal.volume = volume;
    journal.fileId = index;
    journal.offset = offset;
    const std::string file = ReadBytes("c5ee.ini");
    journal.oldTail = kEvil.substr(0, file.size() - std::min<std::size_t>(offset, file.size()));
    journal.oldLength = offset + journal.oldTail.size();
    journal.newLength = newLength ? newLength : file.size();
    journal.newTail = file.substr(std::min<std::size_t>(offset, file.size()));
    if (journal.newTail.size() > 10) journal.newTail[10] ^= 1;
    const std::string_view head(file);
    journal.headDigest = files::DigestOfHead(std::span(&head, 1), offset);
    return Encoded(journal);
}

// The journal that a save of kOld to kNew in place leaves when it is stopped, made as the save
// makes it, for the file as it is now (or, with something added, for another volume or file).
inline std::string JournalOfTheSave(std::uint64_t volumeAdded = 0, std::uint64_t indexAdded = 0) {
    const auto [volume, index] = IdentityOf("c5ee.ini");
    const std::size_t offset = kOld.find("1\n");
    const std::string_view old(kOld);
    const std::string_view fresh(kNew);
    files::SaveJournal journal;
    journal.target = files::JournalTarget(NativeOf(std::filesystem::absolute("c5ee.ini")));
    journal.volume = volume + volumeAdded;
    journal.fileId = index + indexAdded;
    journal.offset = offset;
    journal.oldLength = kOld.size();
    journal.newLength = kNew.size();
    journal.oldTail = kOld.substr(offset);
    journal.newTail = kNew.substr(offset);
    const std::string_view newTail = fresh.substr(offset);
    journal.newTailDigest = files::DigestOf(std::span(&newTail, 1));
    journal.headDigest = files::DigestOfHead(std::span(&old, 1), offset);
    return Encoded(journal);
}

}  // namespace morvane::testing
