// cepack: builds a device package, a cabinet holding the package's manifest
// (stored as package.manifest) and its files.
//   cepack OUT.cab MANIFEST [NAME=]FILE...
// Each file is stored under NAME, or under its own file name.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "programs/installer/cabinet.h"
#include "programs/installer/package_manifest.h"

namespace {

// An empty file succeeds with empty data; false means that the file could not be opened or that
// reading it failed. The stream iterators take the bytes as they are, without skipping whitespace.
bool ReadWhole(const std::filesystem::path& path, std::vector<std::uint8_t>& data)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

} // namespace

int main(int argc, char** argv)
{
    using ce::installer::CabinetFile;
    if (argc < 3) {
        std::fprintf(stderr, "usage: cepack OUT.cab MANIFEST [NAME=]FILE...\n");
        return 2;
    }
    // The manifest takes the first slot under the fixed name, whatever it is called on the host,
    // because the installer looks it up by that name.
    std::vector<CabinetFile> files(1);
    files[0].name = ce::installer::kManifestName;
    if (!ReadWhole(argv[2], files[0].data)) {
        std::fprintf(stderr, "cepack: cannot read %s\n", argv[2]);
        return 1;
    }
    const std::string text(files[0].data.begin(), files[0].data.end());
    // Only the manifest's text is checked here; whether the files it lists are present is found
    // out by MakePlan at installation.
    if (const auto manifest = ce::installer::ReadManifest(text); !manifest.error.empty()) {
        std::fprintf(stderr, "cepack: %s: %s\n", argv[2], manifest.error.c_str());
        return 1;
    }
    for (int i = 3; i < argc; ++i) {
        const std::string argument = argv[i];
        // The first '=' splits the argument: a.dll=out/x=1.dll stores out/x=1.dll as a.dll. A path
        // that itself holds '=' therefore needs a NAME in front.
        const auto equals = argument.find('=');
        CabinetFile file;
        const std::filesystem::path path = equals == std::string::npos ? argument : argument.substr(equals + 1);
        file.name = equals == std::string::npos ? path.filename().string() : argument.substr(0, equals);
        if (!ReadWhole(path, file.data)) {
            std::fprintf(stderr, "cepack: cannot read %s\n", path.c_str());
            return 1;
        }
        files.push_back(std::move(file));
    }
    // Every input has been read by now, so an unreadable file ends the run before OUT.cab is
    // touched.
    if (auto failed = ce::installer::WriteCabinet(argv[1], files)) {
        std::fprintf(stderr, "cepack: %s: %s\n", argv[1], failed->c_str());
        return 1;
    }
    return 0;
}
