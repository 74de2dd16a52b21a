// Every test process gets a device of its own, so that tests running side by
// side never see each other's registry or each other's windows through the
// desktop session.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "base/device_root.h"

namespace {

struct PrivateDevice {
    PrivateDevice()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "ce-test-device-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr)
            return;
        path = pattern;
        owner = getpid();
        setenv(ce::kDeviceRootVariable, path.c_str(), 1);
    }
    ~PrivateDevice()
    {
        // Forked children share the folder; only the process that made it removes it.
        if (!path.empty() && getpid() == owner) {
            std::error_code ignored;
            std::filesystem::remove_all(path, ignored);
        }
    }
    std::string path;
    pid_t owner = 0;
};

const PrivateDevice privateDevice;

} // namespace
