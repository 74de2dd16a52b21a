// ceinspect: shows what a running program of the device shows, or drives it,
// through the desktop session of the device root in effect.
#include <charconv>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string_view>

#include "session/inspector.h"

namespace {

constexpr const char* kUsage =
    "usage: ceinspect list\n"
    "       ceinspect report <pid> [--json]\n"
    "       ceinspect tap <pid> <x> <y>\n"
    "       ceinspect key <pid> <virtual-key>\n"
    "       ceinspect idle <pid>\n"
    "       ceinspect png <pid> <path> [<window-handle>]\n";

// Reads the whole text as one number, decimal or hexadecimal after 0x: "0x1F" gives 31, while
// "12a", "0x" alone and values too large for T give nothing. A minus sign is taken for signed
// types alone.
template <typename T>
std::optional<T> Number(std::string_view text)
{
    T value{};
    int base = 10;
    if (text.starts_with("0x") || text.starts_with("0X")) {
        text.remove_prefix(2);
        base = 16;
    }
    // from_chars does not accept a 0x prefix itself, hence its removal above. It stops at the
    // first character it cannot use, so end has to be compared with the end of the text.
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

int Usage()
{
    std::fputs(kUsage, stderr);
    // Exit status 2 marks a wrong command line, 1 an operation that failed and 0 success.
    return 2;
}

int Finish(const ce::session::Outcome& outcome)
{
    if (outcome)
        return 0;
    std::fprintf(stderr, "ceinspect: %s\n", outcome.error.c_str());
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return Usage();
    std::string_view command = argv[1];
    ce::session::Inspector inspector;
    // Handled ahead of the others because it takes no pid.
    if (command == "list" && argc == 2) {
        for (const auto& process : inspector.Processes())
            std::printf("%d %s windows=%u\n", static_cast<int>(process.pid), process.program.c_str(),
                        process.topLevelWindows);
        return 0;
    }
    if (argc < 3)
        return Usage();
    auto pid = Number<pid_t>(argv[2]);
    // pid_t is signed, so "-5" parses and has to be refused here along with 0.
    if (!pid || *pid <= 0)
        return Usage();
    // An argument count or option that does not fit falls through the remaining tests to the usage
    // text at the end.
    if (command == "report" && (argc == 3 || (argc == 4 && std::strcmp(argv[3], "--json") == 0))) {
        std::string error;
        auto report = inspector.Report(*pid, &error);
        if (!report)
            return Finish({false, error});
        auto text = argc == 4 ? ce::session::FormatJson(*report) : ce::session::FormatText(*report);
        // Written by length, so a percent sign in the report is not read as a format.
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
        auto key = Number<unsigned>(argv[3]);
        if (!key)
            return Usage();
        return Finish(inspector.Key(*pid, *key));
    }
    if (command == "idle" && argc == 3)
        return Finish(inspector.WaitIdle(*pid));
    if (command == "png" && (argc == 4 || argc == 5)) {
        // Without a window handle the picture is of the screen; with one, of that window. The path
        // comes first in both forms.
        if (argc == 4)
            return Finish(inspector.WriteScreenPng(*pid, argv[3]));
        auto window = Number<std::uint32_t>(argv[4]);
        if (!window)
            return Usage();
        return Finish(inspector.WriteWindowPng(*pid, *window, argv[3]));
    }
    // Reached by an unknown command and by a known one with the wrong number of arguments, since
    // the tests above include argc.
    return Usage();
}
