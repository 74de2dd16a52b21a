#include "display/terminal_input.h"

#include <cstdlib>
#include <optional>

#include "winuser.h"

namespace ce::display {

namespace {

using Kind = TerminalInput::Kind;

TerminalInput Key(UINT key, int modifiers = 1)
{
    // xterm's modifier parameter: 1 + (1 shift, 2 alt, 4 ctrl).
    const int bits = modifiers > 0 ? modifiers - 1 : 0;
    TerminalInput input;
    input.kind = Kind::Key;
    input.key = key;
    // A parameter of 5 leaves bits 4, Ctrl alone; 2 leaves bits 1, Shift alone. A parameter of 0,
    // as Numbers gives for an empty field, counts as no modifiers.
    input.shift = bits & 1;
    input.alt = bits & 2;
    input.ctrl = bits & 4;
    return input;
}

UINT TildeKey(int number)
{
    switch (number) {
    case 1:
    case 7:
        return VK_HOME;
    case 2:
        return VK_INSERT;
    case 3:
        return VK_DELETE;
    case 4:
    case 8:
        return VK_END;
    case 5:
        return VK_PRIOR;
    case 6:
        return VK_NEXT;
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:
        // Numbers and keys run in step inside a block: 15 gives VK_F1 + 4, which is F5. 16 and 22
        // name no key here, so the function keys need three blocks.
        return static_cast<UINT>(VK_F1 + number - 11);
    case 17:
    case 18:
    case 19:
    case 20:
    case 21:
        return static_cast<UINT>(VK_F6 + number - 17);
    case 23:
    case 24:
        return static_cast<UINT>(VK_F11 + number - 23);
    }
    return 0;
}

UINT FinalKey(char final)
{
    switch (final) {
    case 'A':
        return VK_UP;
    case 'B':
        return VK_DOWN;
    case 'C':
        return VK_RIGHT;
    case 'D':
        return VK_LEFT;
    case 'H':
        return VK_HOME;
    case 'F':
        return VK_END;
    case 'P':
        return VK_F1;
    case 'Q':
        return VK_F2;
    case 'R':
        return VK_F3;
    case 'S':
        return VK_F4;
    }
    return 0;
}

std::vector<int> Numbers(std::string_view text)
{
    std::vector<int> numbers;
    int value = 0;
    bool any = false;
    bool sub = false;
    for (char c : text) {
        if (sub && c != ';')
            continue;
        if (c >= '0' && c <= '9') {
            value = value * 10 + (c - '0');
            any = true;
            if (value > 100000)
                value = 100000;
        } else if (c == ';') {
            numbers.push_back(any ? value : 0);
            value = 0;
            any = false;
            sub = false;
        } else if (c == ':') {
            sub = true; // a sub-parameter (kitty's shifted key): the field's first number is the key
        }
    }
    numbers.push_back(any ? value : 0);
    return numbers;
}

// A mouse report's button byte (less 32 in the old forms) at a cell from 1.
// `released` where the report says so (SGR's final m); the old forms say
// only that some button went up (button bits 3).
void Mouse(std::vector<TerminalInput>& out, int button, int col, int row, bool released)
{
    TerminalInput input;
    input.col = col - 1;
    input.row = row - 1;
    input.shift = button & 4;
    input.alt = button & 8;
    input.ctrl = button & 16;
    if (button & 64) {
        if ((button & 3) > 1 || released)
            return; // sideways
        input.kind = Kind::Wheel;
        input.turn = (button & 3) == 0 ? 1 : -1;
    } else if ((button & 3) != 0) {
        return; // the middle and right buttons, and motion without one
    } else if (button & 32) {
        input.kind = Kind::Drag;
    } else {
        input.kind = released ? Kind::Release : Kind::Press;
    }
    out.push_back(input);
}

// The old forms' release: some button went up, the left one as far as a
// terminal with one pen goes; motion with no button held is nothing.
void OldMouse(std::vector<TerminalInput>& out, int button, int col, int row)
{
    if ((button & 3) == 3 && !(button & 64)) {
        if (button & 32)
            return;
        Mouse(out, button & ~3, col, row, true);
        return;
    }
    Mouse(out, button, col, row, false);
}

// A key by its character's code with xterm's modifier parameter, as CSI u
// (`ESC [ code ; mods u`) and modifyOtherKeys (`ESC [ 27 ; mods ; code ~`)
// report keys the old forms cannot tell apart (Ctrl+Tab from Tab). A
// printable character without Ctrl or Alt is typed text; one that is no
// key is nothing.
std::optional<TerminalInput> ExtendedKey(int code, int modifiers)
{
    TerminalInput input = Key(0, modifiers);
    switch (code) {
    case 9:
        input.key = VK_TAB;
        return input;
    case 13:
        input.key = VK_RETURN;
        return input;
    case 27:
        input.key = VK_ESCAPE;
        return input;
    case 8:
    case 127:
        input.key = VK_BACK;
        return input;
    }
    if (code < 0x20 || (code >= 0x7F && code < 0xA0) || code > 0x10FFFF || (code >= 0xD800 && code < 0xE000))
        return std::nullopt;
    if (!input.ctrl && !input.alt) {
        TerminalInput text;
        text.kind = Kind::Text;
        text.ch = static_cast<char32_t>(code);
        if (input.shift && code >= 'a' && code <= 'z')
            text.ch = static_cast<char32_t>(code - 'a' + 'A');
        return text;
    }
    if (code >= 'a' && code <= 'z')
        input.key = static_cast<UINT>(code - 'a' + 'A');
    else if ((code >= 'A' && code <= 'Z') || (code >= '0' && code <= '9') || code == ' ')
        input.key = static_cast<UINT>(code);
    else
        return std::nullopt;
    return input;
}

// A control byte as the key that typed it.
TerminalInput Control(unsigned char byte)
{
    switch (byte) {
    case '\r':
    case '\n':
        return Key(VK_RETURN);
    case '\t':
        return Key(VK_TAB);
    case 0x7F:
    case 0x08:
        return Key(VK_BACK);
    case 0x1B:
        return Key(VK_ESCAPE);
    case 0:
        return Key(VK_SPACE, 5);
    }
    // Bytes 1 to 26 are Ctrl with a letter: 3 gives 'A' + 2, Ctrl+C. Backspace, Tab and Enter
    // share this range and were taken by the switch, so Ctrl+H, I, J and M come out as those keys.
    if (byte >= 1 && byte <= 26)
        return Key('A' + byte - 1, 5);
    return Key(0);
}

// The length of a UTF-8 sequence by its first byte; 0 when not a first byte.
std::size_t Utf8Length(unsigned char byte)
{
    if (byte < 0x80)
        return 1;
    if ((byte & 0xE0) == 0xC0)
        return 2;
    if ((byte & 0xF0) == 0xE0)
        return 3;
    if ((byte & 0xF8) == 0xF0)
        return 4;
    return 0;
}

} // namespace

std::vector<TerminalInput> TerminalInputParser::Feed(std::string_view bytes)
{
    pending_.append(bytes);
    std::vector<TerminalInput> out;
    std::size_t at = 0;
    const std::string_view all = pending_;
    while (at < all.size()) {
        const unsigned char byte = static_cast<unsigned char>(all[at]);
        if (byte == 0x1B) {
            if (at + 1 == all.size()) {
                out.push_back(Key(VK_ESCAPE));
                ++at;
                continue;
            }
            const char second = all[at + 1];
            if (second == '[' || second == 'O') {
                // Parameters, then one final byte from @ to ~.
                std::size_t end = at + 2;
                while (end < all.size() &&
                       (static_cast<unsigned char>(all[end]) < 0x40 || static_cast<unsigned char>(all[end]) > 0x7E))
                    ++end;
                if (end >= all.size()) {
                    if (end - at > 64) { // not a sequence after all
                        at = end;
                        continue;
                    }
                    break; // the rest comes with the next read
                }
                const std::string_view parameters = all.substr(at + 2, end - at - 2);
                const char final = all[end];
                if (second == '[' && parameters.empty() && final == 'M') {
                    // X10's mouse: three bytes, each 32 more than its number.
                    if (end + 4 > all.size())
                        break; // the rest comes with the next read
                    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(all[end + i]) - 32; };
                    OldMouse(out, byte(1), byte(2), byte(3));
                    at = end + 4;
                    continue;
                }
                at = end + 1;
                if (second == '[' && !parameters.empty() && parameters[0] == '<') {
                    auto numbers = Numbers(parameters.substr(1));
                    if (numbers.size() == 3 && (final == 'M' || final == 'm'))
                        Mouse(out, numbers[0], numbers[1], numbers[2], final == 'm');
                    continue;
                }
                if (second == '[' && final == 'M') {
                    // urxvt's mouse: X10's numbers in decimal.
                    auto numbers = Numbers(parameters);
                    if (numbers.size() == 3)
                        OldMouse(out, numbers[0] - 32, numbers[1], numbers[2]);
                    continue;
                }
                if (second == '[' && !parameters.empty() && (parameters[0] < '0' || parameters[0] > ';'))
                    continue; // a private reply (`?`, `>`, `=`), no key
                auto numbers = Numbers(parameters);
                const int modifiers = numbers.size() > 1 ? numbers[1] : 1;
                UINT key = 0;
                if (second == '[' && (final == 'u' || (final == '~' && numbers[0] == 27 && numbers.size() == 3))) {
                    if (auto extended = ExtendedKey(final == 'u' ? numbers[0] : numbers[2], modifiers))
                        out.push_back(*extended);
                    continue;
                }
                if (final == '~')
                    key = TildeKey(numbers[0]);
                else if (final == 'Z')
                    out.push_back(Key(VK_TAB, 2));
                else
                    key = FinalKey(final);
                if (key != 0)
                    out.push_back(Key(key, modifiers));
                continue;
            }
            // Alt with a key.
            ++at;
            const unsigned char next = static_cast<unsigned char>(all[at]);
            TerminalInput input;
            if (next < 0x20 || next == 0x7F) {
                input = Control(next);
            } else {
                input = Key(next >= 'a' && next <= 'z' ? next - 'a' + 'A' : next);
                if (!(next >= 'a' && next <= 'z') && !(next >= 'A' && next <= 'Z') && !(next >= '0' && next <= '9'))
                    input.key = 0;
            }
            ++at;
            input.alt = true;
            if (input.key != 0)
                out.push_back(input);
            continue;
        }
        if (byte < 0x20 || byte == 0x7F) {
            TerminalInput input = Control(byte);
            if (input.key != 0)
                out.push_back(input);
            ++at;
            continue;
        }
        const std::size_t length = Utf8Length(byte);
        if (length == 0) {
            ++at;
            continue;
        }
        if (at + length > all.size())
            break;
        char32_t ch = length == 1 ? byte : byte & (0xFF >> (length + 1));
        bool valid = true;
        for (std::size_t i = 1; i < length; ++i) {
            const unsigned char more = static_cast<unsigned char>(all[at + i]);
            valid = valid && (more & 0xC0) == 0x80;
            ch = (ch << 6) | (more & 0x3F);
        }
        at += valid ? length : 1;
        if (!valid)
            continue;
        TerminalInput input;
        input.kind = Kind::Text;
        input.ch = ch;
        out.push_back(input);
    }
    pending_.erase(0, at);
    return out;
}

} // namespace ce::display
