#include "startup/start_checks.h"

#include <cstdio>
#include <cstdlib>

#include "display/display.h"
#include "drawing/font_check.h"

namespace ce {

std::optional<std::string> WhyProgramCannotShow()
{
    if (auto why = display::WhyNoDisplay())
        return why;
    if (auto why = gdi::WhyNoText())
        return "fonts: no usable font: " + *why + "; the program cannot draw text";
    return std::nullopt;
}

void EndUnlessProgramCanShow()
{
    auto why = WhyProgramCannotShow();
    if (!why)
        return;
    std::fprintf(stderr, "%s\n", why->c_str());
    // The process is deep in its first CreateWindow: nothing it holds is
    // torn down on the way out, only what it wrote is flushed.
    std::fflush(nullptr);
    std::_Exit(1);
}

} // namespace ce
