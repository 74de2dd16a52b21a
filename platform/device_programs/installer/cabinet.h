// Cabinet files: the standard archive format of device packages, written and
// read through libgcab.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/expected.h"

namespace ce::installer {

struct CabinetFile {
    std::string name;
    std::vector<std::uint8_t> data;
};

// A file to pack, read from its file as the cabinet is written.
struct CabinetSource {
    std::string name;
    std::filesystem::path file;
};

struct CabinetContents {
    std::vector<CabinetFile> files;
    std::string error; // empty when the cabinet was read whole
};

// Reads every file of a cabinet into memory, checking the data against the
// cabinet's checksums. A cabinet that is cut short or damaged is an error.
// For small cabinets only; the installer reads with CabinetReader.
CabinetContents ReadCabinet(const std::filesystem::path& cabinet);

// Writes files into a new cabinet (one compressed folder); an error text, or
// nothing when it is written.
Expected<void> WriteCabinet(const std::filesystem::path& cabinet, const std::vector<CabinetFile>& files);
Expected<void> WriteCabinet(const std::filesystem::path& cabinet, const std::vector<CabinetSource>& files);

struct CabinetEntry {
    std::string name;
    std::uint64_t size = 0; // as the cabinet's header gives it
};

// A cabinet read as a stream: its header first, then each file unpacked
// straight into a file of its own, so that memory stays the same whatever
// the files' sizes.
class CabinetReader {
public:
    CabinetReader();
    ~CabinetReader();
    CabinetReader(const CabinetReader&) = delete;
    CabinetReader& operator=(const CabinetReader&) = delete;

    // Reads the header; an error text when the file is no cabinet.
    Expected<void> Open(const std::filesystem::path& cabinet);
    // The files as the header lists them, in the cabinet's order.
    const std::vector<CabinetEntry>& Entries() const { return entries_; }

    // Unpacks into folder each file that names gives a name for (by its
    // place in Entries()), checking the data against the cabinet's
    // checksums, and stops once the last of them is out; before each file,
    // calls before. An error text when the data is damaged or cannot be
    // written.
    Expected<void> Extract(const std::filesystem::path& folder, const std::vector<std::optional<std::string>>& names,
                           const std::function<void(const CabinetEntry&)>& before = {});

private:
    struct Cabinet;
    std::unique_ptr<Cabinet> cabinet_;
    std::vector<CabinetEntry> entries_;
};

} // namespace ce::installer
