#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

namespace testing_support {

// A fresh, empty device root for the life of the object: the device root
// variable points at it, and both are undone on destruction.
class TempDeviceRoot {
public:
    TempDeviceRoot();
    // One whose path is at least `length` bytes long, in folders made for it.
    explicit TempDeviceRoot(std::size_t length);
    ~TempDeviceRoot();
    TempDeviceRoot(const TempDeviceRoot&) = delete;
    TempDeviceRoot& operator=(const TempDeviceRoot&) = delete;

    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
    std::filesystem::path made_; // the temporary folder that holds it
    std::optional<std::string> previous_;
};

} // namespace testing_support
