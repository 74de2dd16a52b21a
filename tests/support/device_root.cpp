/*
 * Makes a uniquely named folder and points the device root variable at it, keeping any earlier
 * value so that destruction can restore it and delete the folder.
 */
#include "support/device_root.h"

#include <cstdlib>
#include <stdexcept>
#include <system_error>

#include "base/device_root.h"

namespace testing_support {

TempDeviceRoot::TempDeviceRoot()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "ce-device-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("cannot make a temporary device root");
    path_ = pattern;
    // An unset variable leaves previous_ empty, which later means unsetting rather than restoring.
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
    std::filesystem::remove_all(path_, ignored);
}

} // namespace testing_support
