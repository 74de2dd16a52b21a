// What a terminal's bytes mean: keys (xterm's sequences, control bytes,
// UTF-8 text, keys with modifiers as CSI u and modifyOtherKeys report them)
// and the mouse (SGR reports, and the old X10 and urxvt forms: buttons,
// drags, the wheel).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "windef.h"

namespace ce::display {

struct TerminalInput {
    enum class Kind { Key, Text, Press, Release, Drag, Wheel };
    Kind kind = Kind::Key;
    UINT key = 0;       // Key: a virtual key
    bool shift = false; // Key: modifiers held
    bool ctrl = false;
    bool alt = false;
    char32_t ch = 0; // Text: the character typed
    int col = 0;     // the mouse's cell, from 0
    int row = 0;
    int turn = 0; // Wheel: +1 away from the user, -1 towards

    bool operator==(const TerminalInput&) const = default;
};

class TerminalInputParser {
public:
    // What `bytes`, read after those fed before, say. A sequence cut short
    // waits for the rest, except a lone Escape at the end, which is the
    // Escape key.
    std::vector<TerminalInput> Feed(std::string_view bytes);

private:
    std::string pending_;
};

} // namespace ce::display
