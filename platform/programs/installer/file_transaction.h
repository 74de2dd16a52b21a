// Files put into the device as one step: each is written beside its place and
// renamed over it, so that no program ever sees half a file, and every file
// put is taken back unless the whole step is committed.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace ce::installer {

class FileTransaction {
public:
    FileTransaction() = default;
    ~FileTransaction();
    FileTransaction(const FileTransaction&) = delete;
    FileTransaction& operator=(const FileTransaction&) = delete;

    // Creates the folder and any missing folders above it, down from root.
    std::optional<std::string> MakeFolder(const std::filesystem::path& root, const std::filesystem::path& folder);
    // Replaces (or creates) file with data; an error text when it could not.
    std::optional<std::string> Put(const std::filesystem::path& file, std::span<const std::uint8_t> data);
    // Keeps everything put; the earlier contents are let go.
    void Commit();
    // Takes back everything put and every folder made, latest first.
    void Rollback();

private:
    struct Replaced {
        std::filesystem::path file;
        std::optional<std::filesystem::path> earlier; // a link to what the file held before
    };
    std::vector<Replaced> replaced_;
    std::vector<std::filesystem::path> madeFolders_;
    bool open_ = true;
};

} // namespace ce::installer
