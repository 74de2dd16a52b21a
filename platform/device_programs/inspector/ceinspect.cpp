// ceinspect: shows what a running program of the device shows, or drives it,
// through the desktop session of the device root in effect.
#include <charconv>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string_view>

#include "base/device_root.h"
#include "base/text_convert.h"
#include "session/inspector.h"
#include "session/report_printing.h"
#include "session/wire.h"

namespace {

// Turns one command line into one call on an Inspector and reports the result as an exit code: 0
// for success, 1 for a failed call or an incomplete list, 2 for a command line that does not fit.
// main matches the command word together with its exact argument count, so a known command with a
// wrong count ends in the usage text like an unknown one. Number and KeyChord give nothing for
// text they cannot read whole, and main then shows the usage text without sending anything to the
// program.
constexpr const char* kUsage =
    "usage: ceinspect list\n"
    "       ceinspect report <pid> [--json]\n"
    "       ceinspect tap <pid> <x> <y>\n"
    "       ceinspect key <pid> [ctrl+][shift+][alt+]<virtual-key or name>\n"
    "       ceinspect type <pid> <text>\n"
    "       ceinspect wheel <pid> <x> <y> <turn, 120 a notch, positive away>\n"
    "       ceinspect idle <pid>\n"
    "       ceinspect close <pid>\n"
    "       ceinspect png <pid> <path> [<window-handle>]\n";

// Accepts decimal, or hex after 0x, and only if the whole text is a number that fits T: "0x1F"
// gives 31, "010" gives 10, "12a" gives nothing. A minus sign is read for signed types only.
template <typename T>
std::optional<T> Number(std::string_view text)
{
    T value{};
    int base = 10;
    if (text.starts_with("0x") || text.starts_with("0X")) {
        text.remove_prefix(2);
        base = 16;
    }
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    // from_chars stops at the first character it cannot use and still reports success, so the end
    // must be compared too. A bare "0x" is empty by now and is refused.
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// Key names for the keys a script most often presses.
struct KeyName {
    std::string_view name;
    unsigned key;
};
// Names match exactly and in lower case: "F10" is not found here and, not being a number either,
// is refused by KeyChord.
constexpr KeyName kKeyNames[] = {
    {"back", 0x08}, {"tab", 0x09},   {"enter", 0x0D}, {"shift", 0x10}, {"ctrl", 0x11}, {"alt", 0x12},
    {"esc", 0x1B},  {"space", 0x20}, {"pgup", 0x21},  {"pgdn", 0x22},  {"end", 0x23},  {"home", 0x24},
    {"left", 0x25}, {"up", 0x26},    {"right", 0x27}, {"down", 0x28},  {"del", 0x2E},  {"f1", 0x70},
    {"f2", 0x71},   {"f3", 0x72},    {"f4", 0x73},    {"f5", 0x74},    {"f6", 0x75},   {"f7", 0x76},
    {"f8", 0x77},   {"f9", 0x78},    {"f10", 0x79},   {"f11", 0x7A},   {"f12", 0x7B},
};

// "ctrl+shift+tab", "f10", "0x79", "65": the key and its modifier bits.
std::optional<std::pair<unsigned, std::uint32_t>> KeyChord(std::string_view text)
{
    std::uint32_t modifiers = 0;
    for (;;) {
        auto plus = text.find('+');
        // A plus sign with nothing after it is no separator. "ctrl+" therefore stays whole,
        // matches no key below and is refused.
        if (plus == std::string_view::npos || plus + 1 == text.size())
            break;
        auto modifier = text.substr(0, plus);
        if (modifier == "ctrl")
            modifiers |= ce::session::kControlKey;
        else if (modifier == "shift")
            modifiers |= ce::session::kShiftKey;
        else if (modifier == "alt")
            modifiers |= ce::session::kAltKey;
        else
            return std::nullopt;
        // Drops the modifier and its plus sign: "ctrl+shift+tab" becomes "shift+tab", then "tab",
        // which is left as the key.
        text.remove_prefix(plus + 1);
    }
    for (const auto& [name, key] : kKeyNames)
        if (text == name)
            return std::pair{key, modifiers};
    // A single letter or digit means the key that bears it, so "a" gives 65 and "5" gives 53. This
    // must come before Number, which would read "5" as key code 5.
    if (text.size() == 1 && ((text[0] >= 'a' && text[0] <= 'z') || (text[0] >= '0' && text[0] <= '9')))
        return std::pair{static_cast<unsigned>(text[0] >= 'a' ? text[0] - 'a' + 'A' : text[0]), modifiers};
    // Longer numbers are key codes as they stand: "65" is the same key as "a".
    if (auto key = Number<unsigned>(text))
        return std::pair{*key, modifiers};
    return std::nullopt;
}

int Usage()
{
    std::fputs(kUsage, stderr);
    return 2;
}

int Finish(const ce::Expected<void>& done)
{
    if (done)
        return 0;
    std::fprintf(stderr, "ceinspect: %s\n", done.error().message.c_str());
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    // The run folder's sockets and listings are only asked in a root that is
    // the user's own.
    if (!ce::TrustedDeviceRoot())
        return 1;
    if (argc < 2)
        return Usage();
    std::string_view command = argv[1];
    ce::session::Inspector inspector;
    if (command == "list" && argc == 2) {
        auto survey = inspector.Survey();
        for (const auto& process : survey.reached)
            std::printf("%d %s windows=%u\n", static_cast<int>(process.pid), process.program.c_str(),
                        process.topLevelWindows);
        // A program that did not answer is named, and the list is not whole.
        for (const auto& process : survey.unreached)
            std::printf("%d %s unreachable: %s\n", static_cast<int>(process.pid),
                        process.program.empty() ? "?" : process.program.c_str(), process.error.c_str());
        if (survey.Complete())
            return 0;
        std::fprintf(stderr, "ceinspect: %zu of %zu programs did not answer\n", survey.unreached.size(),
                     survey.unreached.size() + survey.reached.size());
        return 1;
    }
    if (argc < 3)
        return Usage();
    auto pid = Number<pid_t>(argv[2]);
    if (!pid || *pid <= 0)
        return Usage();
    if (command == "report" && (argc == 3 || (argc == 4 && std::strcmp(argv[3], "--json") == 0))) {
        auto report = inspector.Report(*pid);
        if (!report)
            return Finish(report.TakeError());
        auto text = argc == 4 ? ce::session::FormatJson(*report) : ce::session::FormatText(*report);
        std::fwrite(text.data(), 1, text.size(), stdout);
        return 0;
    }
    if (command == "tap" && argc == 5) {
        auto x = Number<int>(argv[3]);
        auto y = Number<int>(argv[4]);
        if (!x || !y)
            return Usage();
        return Finish(inspector.Tap(*pid, *x, *y));
    }
    if (command == "key" && argc == 4) {
        auto chord = KeyChord(argv[3]);
        if (!chord)
            return Usage();
        return Finish(inspector.Key(*pid, chord->first, chord->second));
    }
    if (command == "type" && argc == 4) {
        auto text = ce::ToUtf16(argv[3]);
        return Finish(inspector.Type(*pid, text));
    }
    if (command == "wheel" && argc == 6) {
        auto x = Number<int>(argv[3]);
        auto y = Number<int>(argv[4]);
        auto turn = Number<int>(argv[5]);
        if (!x || !y || !turn)
            return Usage();
        return Finish(inspector.Wheel(*pid, *x, *y, *turn));
    }
    if (command == "idle" && argc == 3)
        return Finish(inspector.WaitIdle(*pid));
    if (command == "close" && argc == 3)
        return Finish(inspector.Close(*pid));
    if (command == "png" && (argc == 4 || argc == 5)) {
        if (argc == 4)
            return Finish(inspector.WriteScreenPng(*pid, argv[3]));
        auto window = Number<std::uint32_t>(argv[4]);
        if (!window)
            return Usage();
        return Finish(inspector.WriteWindowPng(*pid, *window, argv[3]));
    }
    return Usage();
}
