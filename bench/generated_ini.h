// Writes large generated c5ee.ini files for the benchmarks, with [Fieldbox] near the end.
#pragma once

#include <cstddef>
#include <filesystem>

namespace morvane::bench {

// About `bytes` of IDE-like sections and keys, streamed to the file in small pieces.
void WriteGeneratedIni(const std::filesystem::path& path, std::size_t bytes);

}  // namespace morvane::bench
