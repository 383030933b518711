// Whether the stored toolbox can be shown on today's screens, and which of its values keep it off.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "store/toolbox_position.h"
#include "toolkit/control_marks.h"
#include "toolkit/geometry.h"

namespace morvane {

// For each of the four values, the sentence that says why the IDE cannot show the toolbox there,
// or empty where the value is not to blame. A value is blamed only when the toolbox is lost
// whether the IDE stores pixels or dialog units of the font: minimized (a position of -30000 or
// lower), no size (a width or height below 1), or off every screen (no work area holds a piece of
// the top 20-pixel strip of 40 x 10 pixels, or all of a smaller strip).
struct ToolboxVisibility {
    std::string xpos;
    std::string ypos;
    std::string width;
    std::string height;
    bool operator==(const ToolboxVisibility&) const = default;
};

ToolboxVisibility JudgeToolbox(const ToolboxPosition& shown, std::span<const ScreenRect> workAreas,
                               const FontMetrics& font);

// The position window's marks: the fields of the values that JudgeToolbox blames, given the four
// values in the order they are bound.
std::vector<ControlMark> ToolboxMarks(const MarkSituation& situation);

}  // namespace morvane
