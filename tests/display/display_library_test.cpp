// The SDL display and the libraries it needs are loaded only by a program
// that asks for it: a headless or terminal program maps none of them, and
// one asking for SDL (in memory, with SDL's dummy video driver) maps the
// display's library and shows itself as before.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/device_root.h"
#include "support/running_program.h"

namespace {

namespace fs = std::filesystem;
using testing_support::Environment;

// Whether a library whose file name begins with `name` is mapped in pid.
bool Maps(pid_t pid, const std::string& name)
{
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
    for (std::string line; std::getline(maps, line);) {
        const auto slash = line.rfind('/');
        if (slash != std::string::npos && line.compare(slash + 1, name.size(), name) == 0)
            return true;
    }
    return false;
}

struct DisplayAsked {
    const char* what;
    Environment environment;
    bool loadsSdl;
};

TEST(DisplayLibrary, OnlyAProgramAskingForSdlLoadsSdl)
{
    testing_support::TempDeviceRoot root;
    const DisplayAsked cases[] = {
        {"headless", {{"CE_DISPLAY", "headless"}}, false},
        {"sdl in memory", {{"CE_DISPLAY", "sdl"}, {"SDL_VIDEODRIVER", "dummy"}}, true},
    };
    const fs::path program = fs::read_symlink("/proc/self/exe").parent_path() / "today.exe";
    for (const DisplayAsked& asked : cases) {
        SCOPED_TRACE(asked.what);
        testing_support::RunningProgram running(program, testing_support::RunningProgram::StandardError::Kept,
                                                {"--screen"}, asked.environment);
        ASSERT_TRUE(running.Answers()) << running.Errors();
        EXPECT_TRUE(Maps(running.Pid(), "libceplat.so"));
        EXPECT_EQ(Maps(running.Pid(), "libceplat_sdl.so"), asked.loadsSdl);
        EXPECT_EQ(Maps(running.Pid(), "libSDL2"), asked.loadsSdl);
        EXPECT_EQ(Maps(running.Pid(), "libX11.so"), asked.loadsSdl);
        EXPECT_EQ(running.Errors(), "");
    }
}

} // namespace
