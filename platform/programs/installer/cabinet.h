// Cabinet files: the standard archive format of device packages, written and
// read through libgcab.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace ce::installer {

struct CabinetFile {
    std::string name;
    std::vector<std::uint8_t> data;
};

struct CabinetContents {
    std::vector<CabinetFile> files;
    std::string error; // empty when the cabinet was read whole
};

// Reads every file of a cabinet into memory, checking the data against the
// cabinet's checksums. A cabinet that is cut short or damaged is an error.
CabinetContents ReadCabinet(const std::filesystem::path& cabinet);

// Writes files into a new cabinet (one compressed folder); an error text, or
// nothing when it is written.
std::optional<std::string> WriteCabinet(const std::filesystem::path& cabinet, const std::vector<CabinetFile>& files);

} // namespace ce::installer
