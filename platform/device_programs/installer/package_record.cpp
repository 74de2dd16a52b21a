/*
 * Reads package records back from the device root and builds the paths and list text they are
 * stored with. ReadRecord treats the "files" list as the proof of an installation, and ReadRecords
 * tries it on each entry of the records folder. ListText and ReadList are the two halves of one
 * format, a UTF-8 path on each line.
 */
#include "device_programs/installer/package_record.h"

#include <algorithm>
#include <fstream>
#include <system_error>

#include "base/device_root.h"
#include "base/text_convert.h"

namespace ce::installer {
namespace {

namespace fs = std::filesystem;

// A file that cannot be opened gives nothing, while an empty one gives an empty list; ReadRecord
// depends on that difference.
std::optional<std::vector<std::u16string>> ReadList(const fs::path& file)
{
    std::ifstream list(file);
    if (!list)
        return std::nullopt;
    std::vector<std::u16string> paths;
    for (std::string line; std::getline(list, line);)
        if (!line.empty())
            paths.push_back(ToUtf16(line));
    return paths;
}

} // namespace

std::u16string RecordFolder(std::string_view name)
{
    return std::u16string(kRecordsFolder) + u"\\" + ToUtf16(std::string(name));
}

std::u16string RecordFile(std::string_view name, const char* file)
{
    return RecordFolder(name) + u"\\" + ToUtf16(file);
}

std::optional<PackageRecord> ReadRecord(std::string_view name)
{
    const fs::path folder = DeviceRoot() / "Windows" / "AppMgr" / std::string(name);
    auto files = ReadList(folder / kRecordFiles);
    if (!files)
        return std::nullopt;
    PackageRecord record;
    record.name = name;
    record.files = std::move(*files);
    // Records from before folders were kept list none.
    record.folders = ReadList(folder / kRecordFolders).value_or(std::vector<std::u16string>{});
    return record;
}

std::vector<PackageRecord> ReadRecords()
{
    std::vector<PackageRecord> records;
    std::error_code error;
    // With the error argument, a missing records folder gives an empty range instead of an
    // exception. Entries without a readable "files" list are passed over.
    for (const fs::directory_entry& entry : fs::directory_iterator(DeviceRoot() / "Windows" / "AppMgr", error))
        if (auto record = ReadRecord(entry.path().filename().string()))
            records.push_back(std::move(*record));
    // Directory order is unspecified, so sorting makes the result repeatable; names compare by
    // byte, capitals before small letters.
    std::sort(records.begin(), records.end(),
              [](const PackageRecord& a, const PackageRecord& b) { return a.name < b.name; });
    return records;
}

std::string ListText(const std::vector<std::u16string>& paths)
{
    std::string text;
    for (const auto& path : paths)
        text += ToUtf8(path) + "\n";
    return text;
}

} // namespace ce::installer
