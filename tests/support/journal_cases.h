// The save of a short file in place whose journals the tests write by hand.
#pragma once

#include <string>

#include "files/save_journal.h"

namespace morvane::testing {

inline const std::string kOld = "[Fieldbox]\nxpos=1\n[Other]\na=b\n";
inline const std::string kNew = "[Fieldbox]\nxpos=22\n[Other]\na=b\n";

inline std::string Encoded(const files::SaveJournal& journal) {
    const files::JournalBytes bytes = files::EncodeJournal(journal);
    return bytes.head + std::string(bytes.oldTail) + bytes.trailer;
}

}  // namespace morvane::testing
