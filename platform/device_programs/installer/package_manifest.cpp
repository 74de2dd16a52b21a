/*
 * Reads a package manifest line by line into a PackageManifest and checks each name and folder
 * before it is kept. ReadManifest cuts a line into its first word and the rest, and the small
 * checks above it decide whether the rest is acceptable. The first bad line ends the reading
 * through Wrong, so a caller must look at the error before using any other field.
 */
#include "device_programs/installer/package_manifest.h"

#include <algorithm>

#include "base/text_convert.h"

namespace ce::installer {
namespace {

// Stripping the carriage return lets files with CRLF line ends read like those with plain
// newlines. Text of blanks alone comes back empty.
std::string_view Trim(std::string_view text)
{
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos)
        return {};
    const auto last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

// A device folder: starts at the device's top, steps down by backslashes
// only, never "." or "..", no drive and no host path.
bool IsDeviceFolder(std::string_view folder)
{
    if (folder.empty() || folder.front() != '\\')
        return false;
    if (folder.find_first_of("/:") != std::string_view::npos)
        return false;
    std::string_view rest = folder.substr(1);
    // For "\Windows\Fonts" the parts are "Windows" and "Fonts". The top folder "\" has no parts
    // and passes, and so does one trailing backslash, but a doubled one gives an empty part, which
    // IsPlainFileName refuses.
    while (!rest.empty()) {
        const auto end = rest.find('\\');
        const std::string_view part = rest.substr(0, end);
        if (!IsPlainFileName(part))
            return false;
        if (end == std::string_view::npos)
            break;
        rest = rest.substr(end + 1);
    }
    return true;
}

// The name becomes a folder name under the records folder, so separators must stay out, and "."
// and ".." are refused because they would name another folder.
bool IsPackageName(std::string_view name)
{
    return !name.empty() && name.size() <= 64 &&
           std::all_of(name.begin(), name.end(),
                       [](char c) {
                           return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                                  c == '-' || c == '_' || c == '.';
                       }) &&
           name != "." && name != "..";
}

// Starts from a fresh manifest, so nothing read before the bad line reaches the caller.
PackageManifest Wrong(int line, const std::string& what)
{
    PackageManifest manifest;
    manifest.error = "manifest line " + std::to_string(line) + ": " + what;
    return manifest;
}

} // namespace

bool IsPlainFileName(std::string_view name)
{
    if (name.empty() || name.size() > 255 || name == "." || name == "..")
        return false;
    // The cast matters where char is signed: bytes of 0x80 and above, as in UTF-8 names, would
    // otherwise be negative and be refused as control characters.
    return std::none_of(name.begin(), name.end(), [](char c) {
        return c == '/' || c == '\\' || c == ':' || static_cast<unsigned char>(c) < 0x20;
    });
}

// Folds only A to Z, so "Setup.DLL" becomes "setup.dll" while the bytes of accented letters stay
// as they are, whatever the locale.
std::string FoldedName(std::string_view name)
{
    std::string folded(name);
    std::transform(folded.begin(), folded.end(), folded.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    return folded;
}

PackageManifest ReadManifest(std::string_view text)
{
    PackageManifest manifest;
    int lineNumber = 0;
    while (!text.empty()) {
        const auto end = text.find('\n');
        const std::string_view line = Trim(text.substr(0, end));
        // A last line without a newline is still read, and the empty view then ends the loop.
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        ++lineNumber;
        if (line.empty() || line.front() == ';')
            continue;
        const auto space = line.find_first_of(" \t");
        const std::string_view word = line.substr(0, space);
        const std::string_view rest = space == std::string_view::npos ? std::string_view{} : Trim(line.substr(space));
        if (word == "name") {
            if (!IsPackageName(rest))
                return Wrong(lineNumber, "not a package name: \"" + std::string(rest) + "\"");
            // A repeated "name" or "setup" line replaces the earlier value, while "file" lines add
            // up.
            manifest.name = rest;
        } else if (word == "setup") {
            if (!IsPlainFileName(rest))
                return Wrong(lineNumber, "not a file name: \"" + std::string(rest) + "\"");
            manifest.setupLibrary = rest;
        } else if (word == "file") {
            // The file name ends at the first blank and the folder is all that follows: "file
            // A.exe \My Files" gives "A.exe" and "\My Files". A blank can thus stand in the folder
            // but not in the name.
            const auto gap = rest.find_first_of(" \t");
            const std::string_view name = rest.substr(0, gap);
            const std::string_view folder = gap == std::string_view::npos ? std::string_view{} : Trim(rest.substr(gap));
            if (!IsPlainFileName(name))
                return Wrong(lineNumber, "not a file name: \"" + std::string(name) + "\"");
            if (!IsDeviceFolder(folder))
                return Wrong(lineNumber, "destination outside the device: \"" + std::string(folder) + "\"");
            manifest.files.push_back({std::string(name), ToUtf16(std::string(folder))});
        } else {
            return Wrong(lineNumber, "unknown word \"" + std::string(word) + "\"");
        }
    }
    // Required words are checked only after the last line, since they may come in any order. The
    // number reported is that of the last line, or 0 for empty text.
    if (manifest.name.empty())
        return Wrong(lineNumber, "the package has no name");
    if (manifest.setupLibrary.empty()) {
        PackageManifest missing;
        missing.error = "the package names no setup library";
        return missing;
    }
    return manifest;
}

} // namespace ce::installer
