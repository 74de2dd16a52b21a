// The real programs against device roots that someone else could have
// filled: each ends with one line naming the cause, and a library placed
// there, whose loading leaves a mark, is never loaded. And what the programs
// make in a fresh root is private.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "base/device_root.h"
#include "registry/connection.h"
#include "support/device_root.h"
#include "support/read_file.h"
#include "support/running_program.h"
#include "support/scoped_environment.h"
#include "today_harness.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing_support::RunningProgram;
using testing_support::ScopedEnvironment;

constexpr uid_t kNobody = 65534;

// How a device root is spoilt after it was filled with the marking library
// and its registration.
enum class Spoil {
    Nothing,
    OtherOwner,
    GroupWritable,
    OthersWritable,
    ParentOthersWritable,
    WindowsOthersWritable,
    HomeUnset,
    HomeEmpty
};

struct RefusedRoot {
    const char* what;
    Spoil spoil;
    const char* said;    // what the one line on standard error says
    bool programsRun;    // the root itself is sound: today.exe runs, but loads nothing from the spoilt folder
    bool needsSuperuser; // to give the root away
};

const RefusedRoot kRoots[] = {
    {"a private root, as the control", Spoil::Nothing, nullptr, true, false},
    {"owned by another user", Spoil::OtherOwner, "is owned by nobody (uid 65534)", false, true},
    {"writable by its group", Spoil::GroupWritable, "may be written by its group (mode 0770", false, false},
    {"writable by others", Spoil::OthersWritable, "may be written by others (mode 0703", false, false},
    {"in a folder others may write", Spoil::ParentOthersWritable, "may be written by its group and others (mode 0777",
     false, false},
    {"\\Windows writable by others", Spoil::WindowsOthersWritable, "Windows may be written by its group and others",
     true, false},
    {"HOME unset, no root named", Spoil::HomeUnset, "no device root: HOME is not set", false, false},
    {"HOME empty, no root named", Spoil::HomeEmpty, "no device root: HOME is not set", false, false},
};

class RefusedDeviceRoot : public ::testing::Test {
protected:
    void TearDown() override { ce::registry::ResetForTesting(); }

    // A root at scratch/parent/device with Marker.dll in \Windows and
    // registered as a Today item; then spoilt.
    void MakeRoot(ScopedEnvironment& environment, Spoil spoil)
    {
        const fs::path parent = scratch.path() / "parent";
        device = parent / "device";
        fs::create_directories(device / "Windows");
        fs::permissions(parent, fs::perms::owner_all);
        fs::permissions(device, fs::perms::owner_all);
        fs::permissions(device / "Windows", fs::perms::owner_all);
        fs::copy_file(MARKER_LIBRARY, device / "Windows" / "Marker.dll");
        environment.Set(ce::kDeviceRootVariable, device.string());
        ce::registry::ResetForTesting();
        ASSERT_EQ(today_test::Register({u"Marker", u"\\Windows\\Marker.dll"}), ERROR_SUCCESS);
        ce::registry::ResetForTesting();
        environment.Set("CE_TEST_MARKER", marker.string());
        switch (spoil) {
        case Spoil::Nothing:
            break;
        case Spoil::OtherOwner:
            ASSERT_EQ(chown(device.c_str(), kNobody, kNobody), 0);
            break;
        case Spoil::GroupWritable:
            ASSERT_EQ(chmod(device.c_str(), 0770), 0);
            break;
        case Spoil::OthersWritable:
            ASSERT_EQ(chmod(device.c_str(), 0703), 0);
            break;
        case Spoil::ParentOthersWritable:
            ASSERT_EQ(chmod(parent.c_str(), 0777), 0);
            break;
        case Spoil::WindowsOthersWritable:
            ASSERT_EQ(chmod((device / "Windows").c_str(), 0777), 0);
            break;
        case Spoil::HomeUnset:
        case Spoil::HomeEmpty:
            environment.Set(ce::kDeviceRootVariable, std::nullopt);
            environment.Set("XDG_DATA_HOME", std::nullopt);
            environment.Set("HOME", spoil == Spoil::HomeEmpty ? std::optional<std::string>("") : std::nullopt);
            break;
        }
    }

    testing_support::TempDeviceRoot scratch;
    fs::path device;
    fs::path marker = scratch.path() / "loaded";
};

TEST_F(RefusedDeviceRoot, NoProgramUsesARootSomeoneElseCouldHaveFilled)
{
    for (const RefusedRoot& root : kRoots) {
        SCOPED_TRACE(root.what);
        if (root.needsSuperuser && geteuid() != 0) {
            std::printf("skipped \"%s\": giving a folder to another user takes the superuser\n", root.what);
            continue;
        }
        ScopedEnvironment environment;
        MakeRoot(environment, root.spoil);
        fs::remove(marker);

        {
            RunningProgram today(TODAY_PROGRAM);
            if (root.programsRun) {
                ASSERT_TRUE(today.Answers()) << today.Errors();
                // The screen loads its items as it starts; by the time it
                // answers, the one registered has been tried.
                if (root.said == nullptr) {
                    for (auto until = std::chrono::steady_clock::now() + 10s;
                         !fs::exists(marker) && std::chrono::steady_clock::now() < until;)
                        std::this_thread::sleep_for(20ms);
                    EXPECT_TRUE(fs::exists(marker)) << "the control must load the library";
                } else {
                    EXPECT_FALSE(fs::exists(marker)) << "the library was loaded";
                    EXPECT_NE(today.Errors().find(root.said), std::string::npos) << today.Errors();
                }
            } else {
                EXPECT_EQ(today.WaitExit(), std::optional<int>(1));
                const std::string errors = today.Errors();
                EXPECT_NE(errors.find(root.said), std::string::npos) << errors;
                EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
                EXPECT_FALSE(fs::exists(marker)) << "the library was loaded";
            }
        }

        // The tools judge the root before anything else they do.
        const std::pair<const char*, std::vector<std::string>> tools[] = {
            {CEREG_PROGRAM, {"set", "HKLM", "Software\\Marked", "n", "dword", "1"}},
            {CEINSTALL_PROGRAM, {"--list"}},
            {CEINSPECT_PROGRAM, {"list"}},
        };
        for (const auto& [program, arguments] : tools) {
            SCOPED_TRACE(program);
            RunningProgram tool(program, RunningProgram::StandardError::Kept, arguments);
            const std::optional<int> status = tool.WaitExit();
            const std::string errors = tool.Errors();
            if (root.programsRun) {
                EXPECT_EQ(status, std::optional<int>(0)) << errors;
                continue;
            }
            EXPECT_EQ(status, std::optional<int>(1));
            EXPECT_NE(errors.find(root.said), std::string::npos) << errors;
            EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
        }
        if (root.spoil == Spoil::OtherOwner) {
            ASSERT_EQ(chown(device.c_str(), geteuid(), getegid()), 0); // so that it can be cleared away
        }
        std::error_code ignored;
        fs::permissions(scratch.path() / "parent", fs::perms::owner_all, ignored);
        fs::remove_all(scratch.path() / "parent", ignored);
    }
}

// Everything under folder with its mode, links not followed.
std::vector<std::pair<fs::path, struct stat>> Everything(const fs::path& folder)
{
    std::vector<std::pair<fs::path, struct stat>> found;
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(folder, error); !error && it != fs::recursive_directory_iterator();
         it.increment(error)) {
        struct stat info {};
        if (lstat(it->path().c_str(), &info) == 0)
            found.emplace_back(it->path(), info);
    }
    return found;
}

TEST(FreshDeviceRoot, WhatTheProgramsMakeIsPrivate)
{
    testing_support::TempDeviceRoot scratch;
    const fs::path top = scratch.path() / "not" / "yet";
    const fs::path device = top / "device";
    ScopedEnvironment environment;
    environment.Set(ce::kDeviceRootVariable, device.string());

    RunningProgram cereg(CEREG_PROGRAM, RunningProgram::StandardError::Kept,
                         {"set", "HKLM", "Software\\Fresh", "n", "dword", "1"});
    ASSERT_EQ(cereg.WaitExit(), std::optional<int>(0)) << cereg.Errors();
    RunningProgram install(CEINSTALL_PROGRAM, RunningProgram::StandardError::Kept, {PACKAGE});
    ASSERT_EQ(install.WaitExit(30s), std::optional<int>(0)) << install.Errors();

    // The session's run folder and listings are there while today.exe runs.
    RunningProgram today(TODAY_PROGRAM);
    ASSERT_TRUE(today.Answers()) << today.Errors();
    // The screen's windows are published by the process that shows them.
    const fs::path runFolder = device / "run" / "desktop";
    auto listed = [&] {
        std::error_code error;
        for (const fs::directory_entry& entry : fs::directory_iterator(runFolder, error))
            if (entry.path().extension() == ".windows")
                return true;
        return false;
    };
    for (auto until = std::chrono::steady_clock::now() + 10s; !listed() && std::chrono::steady_clock::now() < until;)
        std::this_thread::sleep_for(20ms);
    ASSERT_TRUE(listed());

    std::vector<std::pair<fs::path, struct stat>> made = Everything(top);
    for (const fs::path& folder : {scratch.path() / "not", top, device}) {
        struct stat info {};
        ASSERT_EQ(stat(folder.c_str(), &info), 0);
        made.emplace_back(folder, info);
    }
    int files = 0;
    for (const auto& [path, info] : made) {
        SCOPED_TRACE(path.string());
        EXPECT_EQ(info.st_uid, geteuid());
        const unsigned mode = info.st_mode & 07777;
        if (S_ISDIR(info.st_mode)) {
            EXPECT_EQ(mode, 0700u);
        } else if (S_ISREG(info.st_mode)) {
            ++files;
            // Programs and libraries may be run and loaded; all else is data.
            const std::string name = path.filename().string();
            const bool code = name.ends_with(".exe") || name.ends_with(".dll");
            EXPECT_EQ(mode, code ? 0700u : 0600u);
        } else {
            // The session's sockets: their mode is the session's own, and
            // the run folder around them keeps everyone else out.
            EXPECT_TRUE(S_ISSOCK(info.st_mode));
            EXPECT_EQ(path.parent_path(), device / "run" / "desktop");
        }
    }
    // The registry with its journal files, the package's files and record.
    EXPECT_GE(files, 8);
    for (const char* file : {"registry.db", "registry.db-wal", "registry.db-shm"})
        EXPECT_TRUE(fs::exists(device / file)) << file;
}

} // namespace
