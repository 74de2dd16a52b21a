// Cabinets written byte by byte from the cabinet format, for packages that
// libgcab would take minutes to compress: the package's small files stored as
// they are in one folder, and one file of zero bytes in a second folder,
// compressed (MSZIP) into one block of a few dozen bytes repeated for every
// 32 KiB. A package of 2 MB holds a file of 1.2 GB.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/expected.h"
#include "device_programs/installer/cabinet.h"

namespace install_tests {

// At most 65,535 blocks of 32 KiB: a little under 2 GiB.
ce::Expected<void> WriteBombCabinet(const std::filesystem::path& cabinet,
                                    const std::vector<ce::installer::CabinetFile>& files, const std::string& bombName,
                                    std::uint64_t bombSize);

} // namespace install_tests
