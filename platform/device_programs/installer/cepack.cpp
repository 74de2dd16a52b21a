// cepack: builds a device package, a cabinet holding the package's manifest
// (stored as package.manifest) and its files.
//   cepack OUT.cab MANIFEST [NAME=]FILE...
// Each file is stored under NAME, or under its own file name. Files are read
// as the cabinet is written, never held whole.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "device_programs/installer/cabinet.h"
#include "device_programs/installer/package_manifest.h"

int main(int argc, char** argv)
{
    using ce::installer::CabinetSource;
    if (argc < 3) {
        std::fprintf(stderr, "usage: cepack OUT.cab MANIFEST [NAME=]FILE...\n");
        return 2;
    }
    std::ifstream manifestFile(argv[2], std::ios::binary);
    if (!manifestFile) {
        std::fprintf(stderr, "cepack: cannot read %s\n", argv[2]);
        return 1;
    }
    const std::string text((std::istreambuf_iterator<char>(manifestFile)), std::istreambuf_iterator<char>());
    if (const auto manifest = ce::installer::ReadManifest(text); !manifest.error.empty()) {
        std::fprintf(stderr, "cepack: %s: %s\n", argv[2], manifest.error.c_str());
        return 1;
    }
    std::vector<CabinetSource> files{{std::string(ce::installer::kManifestName), argv[2]}};
    for (int i = 3; i < argc; ++i) {
        const std::string argument = argv[i];
        const auto equals = argument.find('=');
        const std::filesystem::path path = equals == std::string::npos ? argument : argument.substr(equals + 1);
        std::error_code error;
        if (!std::filesystem::is_regular_file(path, error)) {
            std::fprintf(stderr, "cepack: cannot read %s\n", path.c_str());
            return 1;
        }
        files.push_back({equals == std::string::npos ? path.filename().string() : argument.substr(0, equals), path});
    }
    if (auto written = ce::installer::WriteCabinet(argv[1], files); !written) {
        std::fprintf(stderr, "cepack: %s: %s\n", argv[1], written.error().message.c_str());
        return 1;
    }
    return 0;
}
