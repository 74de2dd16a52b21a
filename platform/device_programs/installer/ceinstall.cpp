// ceinstall: the device's package installer, as a command.
//   ceinstall [--time-limit SECONDS] PACKAGE.cab      install a package, or upgrade it
//   ceinstall [--time-limit SECONDS] --remove NAME    remove an installed package
//   ceinstall --list                                  name the installed packages
// A package given with a leading backslash is a device path. Every command
// first finishes or rolls back what an installer that died left behind.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "base/device_root.h"
#include "base/text_convert.h"
#include "device_programs/installer/installer.h"
#include "device_programs/installer/setup_process.h"

namespace {

// Reads the command line, hands the work to the installer library and maps the result to an exit
// code: 0 for done, 1 for a failure, 2 for a command line that does not fit. Install and remove
// both end in Report, which prints the library's notes and then its message. An optional time
// limit comes first and moves the place where the command is looked for.
int Usage()
{
    std::fprintf(stderr,
                 "usage: ceinstall [--time-limit SECONDS] PACKAGE.cab       install (or upgrade) a package\n"
                 "       ceinstall [--time-limit SECONDS] --remove NAME     remove an installed package\n"
                 "       ceinstall --list                                   name the installed packages\n"
                 "The time limit bounds each entry point of a setup library and the wait for a\n"
                 "package's programs to close (30 s unless given).\n"
                 "The device is $CE_DEVICE_ROOT (now %s).\n",
                 ce::DeviceRoot().c_str());
    return 2;
}

// Notes go to stderr, so the output of --list holds package names alone.
void Tell(const std::vector<std::string>& notes)
{
    for (const std::string& note : notes)
        std::fprintf(stderr, "ceinstall: %s\n", note.c_str());
}

int Report(const ce::installer::CommandResult& command)
{
    Tell(command.notes);
    if (!command.result) {
        std::fprintf(stderr, "ceinstall: %s\n", command.result.error().message.c_str());
        return 1;
    }
    std::printf("%s\n", command.result->c_str());
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    std::setvbuf(stdout, nullptr, _IOLBF, BUFSIZ);
    if (!ce::TrustedDeviceRoot())
        return 1;
    if (argc >= 2 && std::string_view(argv[1]) == ce::installer::kSetupEntryOption)
        return ce::installer::RunSetupEntry(argc, argv);

    ce::installer::Options options;
    int at = 1;
    if (argc >= 3 && std::string_view(argv[1]) == "--time-limit") {
        char* end = nullptr;
        const double seconds = std::strtod(argv[2], &end);
        if (end == argv[2] || *end != '\0' || !(seconds > 0 && seconds <= 86400))
            return Usage();
        options.bound = std::chrono::milliseconds(static_cast<long long>(seconds * 1000));
        at = 3;
    }
    const int left = argc - at;
    if (left == 1 && at == 1 && std::string_view(argv[at]) == "--list") {
        const ce::installer::Listing listing = ce::installer::ListPackages(options);
        Tell(listing.notes);
        for (const std::string& name : listing.names)
            std::printf("%s\n", name.c_str());
        return 0;
    }
    if (left == 2 && std::string_view(argv[at]) == "--remove")
        return Report(ce::installer::RemovePackage(argv[at + 1], options));
    if (left != 1 || argv[at][0] == '-')
        return Usage();
    std::filesystem::path package = argv[at];
    if (argv[at][0] == '\\') {
        const auto mapped = ce::MapDevicePath(ce::ToUtf16(argv[at]));
        if (!mapped) {
            std::fprintf(stderr, "ceinstall: %s lies outside the device\n", argv[at]);
            return 1;
        }
        package = *mapped;
    }
    return Report(ce::installer::InstallPackage(package, options));
}
