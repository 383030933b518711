// The program-wide INI settings manager: loads and stores the bookkeeping section of its own file.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "files/write_result.h"

namespace morvane {

class SettingsManager {
public:
    struct Sector {
        std::string FAMILY;
        std::string ITEM;
        std::string TYPE;
    };

    static constexpr const char* kSection = "__Dont_Touch_Me__";
    static constexpr std::size_t kMaxFileNameLength = 259;
    static constexpr std::size_t kMaxFieldLength = 99;
    static constexpr std::int32_t kMaxSectors = 10000;

    virtual ~SettingsManager() = default;

    void Open(std::string_view fileName);
    // Writes the bookkeeping section back, then frees the list; FILENAME stays set.
    WriteResult Close();

    virtual void Prepare() {}
    virtual void Update() {}

    std::string FILENAME;
    std::vector<Sector> SECTORS;

private:
    bool countBeyondCap_ = false;
    std::vector<bool> entryFound_;  // for each loaded entry: whether the file held its key
};

}  // namespace morvane
