// ceinstall: the device's package installer, as a command.
//   ceinstall PACKAGE.cab        install a package, or upgrade it
//   ceinstall --remove NAME      remove an installed package
//   ceinstall --list             name the installed packages
// A package given with a leading backslash is a device path.
#include <cstdio>
#include <string>
#include <string_view>

#include "base/device_root.h"
#include "base/text_convert.h"
#include "programs/installer/installer.h"

namespace {

int Usage()
{
    std::fprintf(stderr,
                 "usage: ceinstall PACKAGE.cab       install (or upgrade) a package into the device\n"
                 "       ceinstall --remove NAME     remove an installed package\n"
                 "       ceinstall --list            name the installed packages\n"
                 "The device is $CE_DEVICE_ROOT (now %s).\n",
                 ce::DeviceRoot().c_str());
    return 2;
}

int Report(const ce::installer::Outcome& outcome)
{
    if (!outcome.done) {
        std::fprintf(stderr, "ceinstall: %s\n", outcome.message.c_str());
        return 1;
    }
    std::printf("%s\n", outcome.message.c_str());
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    std::setvbuf(stdout, nullptr, _IOLBF, BUFSIZ);
    if (argc == 2 && std::string_view(argv[1]) == "--list") {
        for (const std::string& name : ce::installer::InstalledPackages())
            std::printf("%s\n", name.c_str());
        return 0;
    }
    if (argc == 3 && std::string_view(argv[1]) == "--remove")
        return Report(ce::installer::RemovePackage(argv[2]));
    if (argc != 2 || argv[1][0] == '-')
        return Usage();
    std::filesystem::path package = argv[1];
    if (argv[1][0] == '\\') {
        const auto mapped = ce::MapDevicePath(ce::ToUtf16(argv[1]));
        if (!mapped) {
            std::fprintf(stderr, "ceinstall: %s lies outside the device\n", argv[1]);
            return 1;
        }
        package = *mapped;
    }
    return Report(ce::installer::InstallPackage(package));
}
