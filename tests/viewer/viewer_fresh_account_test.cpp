// A new user's first start: the folders above the device root do not exist
// yet, and the viewer still starts only once.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "viewer_harness.h"

namespace {

using namespace viewer_test;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Sets or clears one environment variable for the life of the object.
class ScopedVariable {
public:
    // The old value is copied because setenv may invalidate the pointer getenv returned. The name
    // is kept only as a pointer, so it must outlive the object; the callers pass literals.
    ScopedVariable(const char* name, const std::optional<std::string>& value) : name_(name)
    {
        if (const char* old = std::getenv(name))
            old_ = old;
        if (value)
            setenv(name, value->c_str(), 1);
        else
            unsetenv(name);
    }
    ~ScopedVariable()
    {
        // An empty optional means the variable was not set before, which is restored by unsetting
        // it, not by setting it to an empty string.
        if (old_)
            setenv(name_, old_->c_str(), 1);
        else
            unsetenv(name_);
    }
    // A copy would restore the variable a second time, at the end of its own life.
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    const char* name_;
    std::optional<std::string> old_;
};

using ViewerFreshAccount = ViewerTest;

TEST_F(ViewerFreshAccount, ASecondStartBringsTheFirstForwardThoughNoDataFolderExistedYet)
{
    const struct {
        const char* what;
        const char* data; // XDG_DATA_HOME under the scratch folder, or none
        const char* root; // where the device root then lies
    } accounts[] = {
        {"empty home", nullptr, "home/.local/share/ce-device"},
        {"data folder not made yet", "data/not/made", "data/not/made/ce-device"},
    };
    for (const auto& account : accounts) {
        SCOPED_TRACE(account.what);
        // The fixture's root folder stands for the account's whole disk.
        fs::path scratch = root.path() / account.what;
        // Only the home folder is made; the data folders must still be missing when the viewer
        // starts.
        fs::create_directories(scratch / "home");
        // With no explicit device root, its place follows from the two variables below. All three
        // are declared before the viewer, so they are restored only after it has been destroyed.
        ScopedVariable noRoot("CE_DEVICE_ROOT", std::nullopt);
        ScopedVariable home("HOME", (scratch / "home").string());
        ScopedVariable data("XDG_DATA_HOME", account.data
                                                 ? std::optional<std::string>((scratch / account.data).string())
                                                 : std::nullopt);

        RunningViewer viewer;
        // The second start must meet a viewer that is already up, so wait for its banner first.
        viewer.WaitFor([](const WindowReport& r) {
            return Control(r, IDC_TITLE_BANNER) && Control(r, IDC_TITLE_BANNER)->visible;
        });
        EXPECT_TRUE(fs::is_directory(scratch / account.root / "run" / "desktop"));
        HWND main = FindWindow(nullptr, u"Quorvik Tallyport");
        ASSERT_NE(main, nullptr) << "the viewer is not in the desktop session";
        // Hidden first, so that being visible and in the foreground later can only come from the
        // second start.
        ShowWindow(main, SW_HIDE);

        FinishedRun second = RunViewerToEnd(10s);
        EXPECT_EQ(second.status, std::optional<int>(0));
        EXPECT_EQ(second.output, "") << "the second viewer refreshed a page of its own";
        // Both conditions are needed on the top-level window: shown again but left behind another
        // window would not count as brought forward.
        auto shown = [](const WindowReport& report) {
            for (const auto& window : report.windows)
                if (window.parent == 0 && window.text == u"Quorvik Tallyport")
                    return window.visible && window.foreground;
            return false;
        };
        EXPECT_TRUE(shown(viewer.WaitFor(shown, 5s))) << "the running viewer was not brought forward";
        // Minimising makes the viewer exit, with status 0, before the next account begins.
        ShowWindow(main, SW_MINIMIZE);
        EXPECT_EQ(viewer.WaitExit(), std::optional<int>(0));
    }
}

// A device root deeper than a socket address holds: the session still
// reaches the viewer, so a second start finds it, brings it forward and ends.
TEST_F(ViewerFreshAccount, ASecondStartInADeepDeviceRootBringsTheFirstForward)
{
    testing_support::TempDeviceRoot deep(220);
    RunningViewer viewer;
    ASSERT_TRUE(viewer.Answers()) << "the viewer is not in the desktop session";
    HWND main = FindWindow(nullptr, u"Quorvik Tallyport");
    ASSERT_NE(main, nullptr) << "FindWindow from another process misses the viewer";
    ShowWindow(main, SW_HIDE);

    FinishedRun second = RunViewerToEnd(10s);
    EXPECT_EQ(second.status, std::optional<int>(0));
    EXPECT_EQ(second.output, "") << "the second viewer refreshed a page of its own";
    auto shown = [](const WindowReport& report) {
        for (const auto& window : report.windows)
            if (window.parent == 0 && window.text == u"Quorvik Tallyport")
                return window.visible && window.foreground;
        return false;
    };
    EXPECT_TRUE(shown(viewer.WaitFor(shown, 5s))) << "the running viewer was not brought forward";
}

} // namespace
