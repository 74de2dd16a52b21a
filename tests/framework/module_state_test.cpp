// The framework's module-state guard: a library's entry point makes its own
// state current and gives the caller's back on return, per thread.
#include <gtest/gtest.h>

#include <thread>

#include <afxwin.h>

namespace {

TEST(ModuleState, GuardSwitchesAndRestoresNested)
{
    AFX_MODULE_STATE* program = AfxGetModuleState();
    AFX_MODULE_STATE first, second;
    {
        AFX_MANAGE_STATE(&first);
        EXPECT_EQ(AfxGetModuleState(), &first);
        {
            AFX_MANAGE_STATE(&second);
            EXPECT_EQ(AfxGetModuleState(), &second);
        }
        EXPECT_EQ(AfxGetModuleState(), &first);
    }
    EXPECT_EQ(AfxGetModuleState(), program);
}

TEST(ModuleState, EachThreadHasItsOwnCurrentState)
{
    AFX_MODULE_STATE mine;
    AFX_MANAGE_STATE(&mine);
    AFX_MODULE_STATE* seenByOther = nullptr;
    std::thread([&] { seenByOther = AfxGetModuleState(); }).join();
    EXPECT_NE(seenByOther, &mine);
    EXPECT_NE(seenByOther, nullptr);
}

} // namespace
