// The save of a short file in place whose journals the tests write by hand, and the kinds of digest
// that journals of this version and the earlier ones have.
#pragma once

#include <string>

#include "profile/save_journal.h"

namespace morvane::testing {

inline const std::string kOld = "[Fieldbox]\nxpos=1\n[Other]\na=b\n";
inline const std::string kNew = "[Fieldbox]\nxpos=22\n[Other]\na=b\n";

// Each kind of digest a journal may have been written with, by this version or an earlier one.
constexpr profile::DigestKind kEveryDigestKind[] = {
    profile::DigestKind::Segments, profile::DigestKind::FourLanes, profile::DigestKind::Fnv1a};

// The version that wrote journals of the kind, after the case's name.
inline std::string Named(const char* name, profile::DigestKind kind) {
    switch (kind) {
        case profile::DigestKind::Fnv1a:
            return std::string(name) + ", 0.2.0";
        case profile::DigestKind::FourLanes:
            return std::string(name) + ", 0.3.0";
        case profile::DigestKind::Segments:
            break;
    }
    return name;
}

inline std::string Encoded(const profile::SaveJournal& journal) {
    const profile::JournalBytes bytes = profile::EncodeJournal(journal);
    return bytes.head + std::string(bytes.oldTail) + bytes.trailer;
}

}  // namespace morvane::testing
