// The libraries that LoadLibrary has loaded, by module handle, with their
// reference counts. A handle is only ever looked up here, never dereferenced.
#pragma once

#include <cstddef>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

#include "base/unique_fd.h"

#include "windef.h"

namespace ce::processes {

// An open dlopen handle, closed on destruction.
class LibraryHandle {
public:
    LibraryHandle() = default;
    explicit LibraryHandle(void* handle) : handle_(handle) {}
    ~LibraryHandle();
    LibraryHandle(LibraryHandle&& other) noexcept : handle_(other.handle_) { other.handle_ = nullptr; }
    LibraryHandle& operator=(LibraryHandle&& other) noexcept;
    LibraryHandle(const LibraryHandle&) = delete;
    LibraryHandle& operator=(const LibraryHandle&) = delete;

    void* get() const { return handle_; }

private:
    void* handle_ = nullptr;
};

struct FileIdentity {
    unsigned long long device = 0;
    unsigned long long inode = 0;
    bool operator==(const FileIdentity&) const = default;
};

// The identity of an open file; nothing when it cannot be read.
std::optional<FileIdentity> IdentityOfFile(int fd);

class LoadedModules {
public:
    static LoadedModules& Process();

    struct Loaded {
        HMODULE module = nullptr;
        DWORD error = 0;
    };
    // Loads the file open at fd (opened as file), or counts one more
    // reference to it when it is loaded.
    Loaded Load(UniqueFd fd, const std::filesystem::path& file);
    // Drops one reference, unloading at none; false for an unknown handle.
    bool Release(HMODULE module);
    bool IsLoaded(HMODULE module) const;
    // The file a loaded module came from; nothing for any other handle.
    std::optional<std::filesystem::path> FileOf(HMODULE module) const;
    // The identity (device, inode) of the very file a module was loaded
    // from, whatever its path names by now.
    std::optional<FileIdentity> IdentityOf(HMODULE module) const;

private:
    struct Module {
        LibraryHandle library;
        // The loader knows the library by the /proc names of the
        // descriptors it was loaded through; they stay open while the
        // library is mapped, so that no other file is ever opened under one.
        std::vector<UniqueFd> names;
        std::filesystem::path file;
        std::size_t references = 0;
    };

    mutable std::mutex mutex_;
    std::map<HMODULE, Module> modules_;
    // Descriptors of libraries that stayed mapped after their last release.
    std::vector<UniqueFd> kept_;
};

} // namespace ce::processes
