// What the program does when the display under its window goes away, where a front-end can tell.
#pragma once

#include <string>

namespace morvane {

// Called once the display is gone, with the reason; it ends the process and does not return.
using DisplayLost = void (*)(const std::string& reason);

// Linux: until it is set, a lost display ends the process as Qt ends it.
void OnDisplayLost(DisplayLost displayLost);

}  // namespace morvane
