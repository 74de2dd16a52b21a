#include "startup/start_checks.h"

#include <cstdio>
#include <cstdlib>

#include "display/display.h"
#include "drawing/font_check.h"

namespace ce {

Expected<void> CheckProgramCanShow()
{
    CE_TRY(display::CheckDisplayChoice());
    if (auto text = gdi::CheckTextCanBeDrawn(); !text)
        return Failure("fonts: no usable font: " + text.error().message + "; the program cannot draw text");
    return Done();
}

void EndUnlessProgramCanShow()
{
    auto can = CheckProgramCanShow();
    if (can)
        return;
    std::fprintf(stderr, "%s\n", can.error().message.c_str());
    // The process is deep in its first CreateWindow: nothing it holds is
    // torn down on the way out, only what it wrote is flushed.
    std::fflush(nullptr);
    std::_Exit(1);
}

} // namespace ce
