// Reads and writes the toolbox values in section Fieldbox of the IDE's settings file ".\c5ee.ini".
#pragma once

#include "files/write_result.h"
#include "store/toolbox_position.h"

namespace morvane {

class PositionStore {
public:
    static constexpr const char* kFileName = ".\\c5ee.ini";
    static constexpr const char* kSection = "Fieldbox";

    // Fills all four fields (a missing file, section or key reads as 0); false when all four are 0.
    static bool Read(ToolboxPosition& position);

    // Writes the four keys in the order xpos, ypos, width, height as one update: all or none.
    static WriteResult Write(const ToolboxPosition& position);
};

}  // namespace morvane
