// The record of an installed package, \Windows\AppMgr\<name>: the device
// paths of the files it put ("files"), the folders it made ("folders") and a
// copy of its setup library for the removal ("setup.dll").
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ce::installer {

inline constexpr char16_t kRecordsFolder[] = u"\\Windows\\AppMgr";
inline constexpr char kRecordFiles[] = "files";
inline constexpr char kRecordFolders[] = "folders";
inline constexpr char kRecordSetup[] = "setup.dll";

struct PackageRecord {
    std::string name;
    std::vector<std::u16string> files;
    std::vector<std::u16string> folders;
};

std::u16string RecordFolder(std::string_view name);
std::u16string RecordFile(std::string_view name, const char* file);

// A package's record; nothing when it is not installed.
std::optional<PackageRecord> ReadRecord(std::string_view name);
// Every installed package's record, by name.
std::vector<PackageRecord> ReadRecords();

// The text of a list of device paths, one a line.
std::string ListText(const std::vector<std::u16string>& paths);

} // namespace ce::installer
