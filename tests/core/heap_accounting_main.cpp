// Runs the tests with glibc's per-thread cache of freed blocks turned off, so
// that the heap's in-use count falls as soon as a block is freed and a test
// can see whether a fetch released its block.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <unistd.h>

int main(int argc, char** argv)
{
    const char* tunables = std::getenv("GLIBC_TUNABLES");
    if (tunables == nullptr || std::strstr(tunables, "glibc.malloc.tcache_count=0") == nullptr) {
        setenv("GLIBC_TUNABLES", "glibc.malloc.tcache_count=0", 1);
        // The new image makes a private device of its own; this one's is still empty.
        if (const char* device = std::getenv("CE_DEVICE_ROOT"))
            rmdir(device);
        execv("/proc/self/exe", argv);
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
