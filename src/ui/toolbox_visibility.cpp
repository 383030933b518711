// The toolbox judged on today's work areas under both readings of its four values.
#include "ui/toolbox_visibility.h"

#include <algorithm>
#include <cstdint>

#include "ui/position_window.h"

namespace morvane {
namespace {

// Windows keeps a minimized window at -32000; nothing else stores a position this far out.
constexpr std::int32_t kMinimized = -30000;
// The strip at the toolbox's top where its title bar is, and the least of it that must be on one
// screen for a person to take hold of it.
constexpr std::int64_t kStripHeight = 20;
constexpr std::int64_t kPieceWidth = 40;
constexpr std::int64_t kPieceHeight = 10;

enum class Fault { None, Minimized, NoSize, OffScreen };

struct Faults {
    Fault xpos = Fault::None;
    Fault ypos = Fault::None;
    Fault width = Fault::None;
    Fault height = Fault::None;
};

// The toolbox in screen pixels under one reading of its values.
struct Box {
    std::int64_t x;
    std::int64_t y;
    std::int64_t width;
    std::int64_t height;
};

std::int64_t Overlap(std::int64_t from, std::int64_t to, int areaFrom, int areaTo) {
    return std::max<std::int64_t>(
        0, std::min<std::int64_t>(to, areaTo) - std::max<std::int64_t>(from, areaFrom));
}

bool HasRoom(const ScreenRect& area) { return area.right > area.left && area.bottom > area.top; }

void Blame(Fault& field, Fault fault) {
    if (field == Fault::None) field = fault;
}

// Minimized and no size need no reading: the values themselves tell. Off every screen is judged on
// the box that one reading makes of them.
Faults Judge(const ToolboxPosition& values, const Box& box, std::span<const ScreenRect> workAreas) {
    Faults faults;
    if (values.xpos <= kMinimized) faults.xpos = Fault::Minimized;
    if (values.ypos <= kMinimized) faults.ypos = Fault::Minimized;
    if (values.width < 1) faults.width = Fault::NoSize;
    if (values.height < 1) faults.height = Fault::NoSize;
    if (std::none_of(workAreas.begin(), workAreas.end(), HasRoom)) return faults;
    const bool wide = box.width >= 1;
    const bool high = box.height >= 1;
    const std::int64_t strip = std::min(kStripHeight, box.height);
    const std::int64_t pieceWidth = std::min(kPieceWidth, box.width);
    const std::int64_t pieceHeight = std::min(kPieceHeight, strip);
    bool acrossSome = false;  // a screen holds enough of the strip's width
    bool alongSome = false;   // a screen holds enough of the strip's height
    bool held = false;        // one screen holds both
    for (const ScreenRect& area : workAreas) {
        if (!HasRoom(area)) continue;
        const bool across = Overlap(box.x, box.x + box.width, area.left, area.right) >= pieceWidth;
        const bool along = Overlap(box.y, box.y + strip, area.top, area.bottom) >= pieceHeight;
        acrossSome = acrossSome || across;
        alongSome = alongSome || along;
        held = held || (across && along);
    }
    if (wide && !acrossSome) Blame(faults.xpos, Fault::OffScreen);
    if (high && !alongSome) Blame(faults.ypos, Fault::OffScreen);
    // Each position alone meets some screen, but no screen holds both: either can bring it back.
    if (wide && high && acrossSome && alongSome && !held) {
        Blame(faults.xpos, Fault::OffScreen);
        Blame(faults.ypos, Fault::OffScreen);
    }
    return faults;
}

// Where the screens lie, as a person would type the values: first and last pixel.
std::string Extent(std::span<const ScreenRect> workAreas) {
    std::string extent;
    ScreenRect all{};
    for (const ScreenRect& area : workAreas) {
        if (!HasRoom(area)) continue;
        all = extent.empty()
                  ? area
                  : ScreenRect{std::min(all.left, area.left), std::min(all.top, area.top),
                               std::max(all.right, area.right), std::max(all.bottom, area.bottom)};
        extent = "the screens span";
    }
    if (extent.empty()) return extent;
    extent.append(" x ").append(std::to_string(all.left)).append(" to ");
    extent.append(std::to_string(all.right - 1)).append(", y ").append(std::to_string(all.top));
    return extent.append(" to ").append(std::to_string(all.bottom - 1));
}

std::string Reason(Fault pixels, Fault dialogUnits, const char* size, const std::string& extent) {
    std::string reason;
    if (pixels == Fault::None || dialogUnits == Fault::None) return reason;
    if (pixels == Fault::NoSize)
        return reason.append("No size: the ").append(size).append(" is below 1.");
    reason = pixels == Fault::Minimized ? "Stored while minimized" : "Off every screen";
    if (!extent.empty()) reason.append(": ").append(extent);
    return reason.append(".");
}

}  // namespace

ToolboxVisibility JudgeToolbox(const ToolboxPosition& shown, std::span<const ScreenRect> workAreas,
                               const FontMetrics& font) {
    const Faults pixels =
        Judge(shown, {shown.xpos, shown.ypos, shown.width, shown.height}, workAreas);
    const DialogUnits units(font);
    const Faults dialogUnits = Judge(shown,
                                     {units.wideX(shown.xpos), units.wideY(shown.ypos),
                                      units.wideX(shown.width), units.wideY(shown.height)},
                                     workAreas);
    const std::string extent = Extent(workAreas);
    return {Reason(pixels.xpos, dialogUnits.xpos, "", extent),
            Reason(pixels.ypos, dialogUnits.ypos, "", extent),
            Reason(pixels.width, dialogUnits.width, "width", extent),
            Reason(pixels.height, dialogUnits.height, "height", extent)};
}

std::vector<ControlMark> ToolboxMarks(const MarkSituation& situation) {
    if (situation.shown.size() < 4) return {};
    const ToolboxPosition shown{situation.shown[0], situation.shown[1], situation.shown[2],
                                situation.shown[3]};
    const ToolboxVisibility judged = JudgeToolbox(shown, situation.workAreas, situation.font);
    std::vector<ControlMark> marks;
    for (const auto& [control, reason] : {std::pair{position_control::kXpos, &judged.xpos},
                                          std::pair{position_control::kYpos, &judged.ypos},
                                          std::pair{position_control::kWidth, &judged.width},
                                          std::pair{position_control::kHeight, &judged.height}}) {
        if (!reason->empty()) marks.push_back({control, *reason});
    }
    return marks;
}

}  // namespace morvane
