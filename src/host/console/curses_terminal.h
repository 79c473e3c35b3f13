// The full screen on a real terminal: the screen buffer drawn with ncurses, its keys decoded.
#pragma once

#include <memory>

#include "host/console/dos_console.h"

namespace host {

std::unique_ptr<Renderer> MakeCursesRenderer();

}  // namespace host
