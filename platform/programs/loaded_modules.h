// The libraries that LoadLibrary has loaded, by module handle, with their
// reference counts. A handle is only ever looked up here, never dereferenced.
#pragma once

#include <cstddef>
#include <filesystem>
#include <map>
#include <mutex>

#include "windef.h"

namespace ce::programs {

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

class LoadedModules {
public:
    static LoadedModules& Process();

    struct Loaded {
        HMODULE module = nullptr;
        DWORD error = 0;
    };
    // Loads the file, or counts one more reference to it when it is loaded.
    Loaded Load(const std::filesystem::path& file);
    // Drops one reference, unloading at none; false for an unknown handle.
    bool Release(HMODULE module);
    bool IsLoaded(HMODULE module) const;

private:
    struct Module {
        LibraryHandle library;
        std::size_t references = 0;
    };

    mutable std::mutex mutex_;
    std::map<HMODULE, Module> modules_;
};

} // namespace ce::programs
