// The save of a short file in place whose journals the tests write by hand.
#pragma once

#include <string>

#include "files/save_journal.h"

namespace morvane::testing {

inline const std::string kOld = "[Fieldbox]\nxpos=1\n[Other]\na=b\n";
inline const std::string kNew = "[Fieldbox]\nxpos=22\n[Other]\na=b\n";

inline std::string Encoded(const files::SaveJournal& journal) {
    const files::JournalBytes encoded = files::EncodeJournal(journal);
    std::string bytes;
    for (const std::string_view piece : encoded.pieces()) bytes += piece;
    return bytes;
}

}  // namespace morvane::testing
