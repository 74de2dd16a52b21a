#include <gtest/gtest.h>

#include "base/device_root.h"
#include "support/device_root.h"

namespace {

TEST(DeviceRoot, DevicePathsMapInsideTheRoot)
{
    testing_support::TempDeviceRoot device;
    EXPECT_EQ(ce::DeviceRoot(), device.path());
    EXPECT_EQ(ce::MapDevicePath(u"\\Windows\\Tallyport.exe"), device.path() / "Windows" / "Tallyport.exe");
    EXPECT_EQ(ce::MapDevicePath(u"/Windows/./a.dll"), device.path() / "Windows" / "a.dll");
    for (const char16_t* escape : {u"\\Windows\\..\\..\\etc\\passwd", u"..", u"C:\\x", u"\\\\host\\share", u""}) {
        auto mapped = ce::MapDevicePath(escape);
        EXPECT_TRUE(!mapped || mapped->string().rfind(device.path().string(), 0) == 0);
    }
    EXPECT_FALSE(ce::MapDevicePath(u"\\Windows\\..\\..\\etc\\passwd"));
    EXPECT_FALSE(ce::MapDevicePath(u"C:\\x"));
}

} // namespace
