// The manifest that a package carries beside its files: the package's name,
// which file is its setup library and where each other file goes.
//
//   ; comments start with a semicolon
//   name Tallyport
//   setup setup.dll
//   file Tallyport.exe \Windows
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace ce::installer {

// The manifest's own name inside the cabinet.
inline constexpr std::string_view kManifestName = "package.manifest";

struct PackageFile {
    std::string name;      // as stored in the cabinet
    std::u16string folder; // device folder, e.g. \Windows
};

struct PackageManifest {
    std::string name;
    std::string setupLibrary; // a file of the cabinet
    std::vector<PackageFile> files;
    std::string error; // empty when the manifest reads well
};

PackageManifest ReadManifest(std::string_view text);

// Whether a file name may stand in a cabinet and on the device: one plain
// name, no folders, no "." or "..", printable.
bool IsPlainFileName(std::string_view name);

// A name as the device compares names, without regard to case.
std::string FoldedName(std::string_view name);

} // namespace ce::installer
