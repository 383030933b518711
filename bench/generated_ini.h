// Writes large generated settings files for the benchmarks: c5ee.ini in every form, morvane.INI.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string_view>

namespace morvane::bench {

enum class Form { Crlf, Lf, Cr, Utf16 };

std::string_view FormName(Form form);

// Up to `bytes` of IDE-like sections and keys, within a line of it, [Fieldbox] near the end,
// streamed in small pieces.
void WriteGeneratedIni(const std::filesystem::path& path, std::size_t bytes,
                       Form form = Form::Crlf);

// A morvane.INI whose section __Dont_Touch_Me__ holds `entries` entries, halfway through
// `otherLines` lines of other sections.
void WriteGeneratedOwnSettings(const std::filesystem::path& path, int entries, int otherLines);

}  // namespace morvane::bench
