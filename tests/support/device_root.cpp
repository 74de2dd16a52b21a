/*
 * Makes a temporary folder, deepens it to the wanted length and points the device root variable at
 * it. Destruction puts back the variable's former value or its absence, then removes the outermost
 * folder, so overlapping objects must go in reverse order.
 */
#include "support/device_root.h"

#include <sys/stat.h>

#include <cstdlib>
#include <stdexcept>
#include <system_error>

#include "base/device_root.h"

namespace testing_support {

TempDeviceRoot::TempDeviceRoot() : TempDeviceRoot(0) {}

TempDeviceRoot::TempDeviceRoot(std::size_t length)
{
    std::string pattern = (std::filesystem::temp_directory_path() / "ce-device-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("cannot make a temporary device root");
    path_ = made_ = pattern;
    // Each level adds 41 bytes, a separator and 40 letters: from 20 bytes, a wanted 100 is reached
    // by way of 61 at 102.
    for (int depth = 0; path_.native().size() < length; ++depth) {
        path_ /= std::string(40, static_cast<char>('a' + depth % 26));
        if (::mkdir(path_.c_str(), 0700) != 0)
            throw std::runtime_error("cannot make a long device root");
    }
    if (const char* previous = std::getenv(ce::kDeviceRootVariable))
        previous_ = previous;
    setenv(ce::kDeviceRootVariable, path_.c_str(), 1);
}

TempDeviceRoot::~TempDeviceRoot()
{
    if (previous_)
        setenv(ce::kDeviceRootVariable, previous_->c_str(), 1);
    else
        unsetenv(ce::kDeviceRootVariable);
    std::error_code ignored;
    std::filesystem::remove_all(made_, ignored);
}

} // namespace testing_support
