// LoadLibrary, GetProcAddress and FreeLibrary on a library installed in a
// temporary device, whose exports come from its .def file.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/device_root.h"
#include "support/link_swapper.h"
#include "windows.h"

namespace {

namespace fs = std::filesystem;

using Mark = int (*)();

// Whether the loader holds the file, without loading it.
bool IsMapped(const fs::path& file)
{
    // RTLD_NOLOAD gives a handle only if the file is already loaded, so asking never maps it.
    void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (handle == nullptr)
        return false;
    // A successful dlopen adds a reference even with RTLD_NOLOAD. Without giving it back, the
    // check itself would keep the library mapped, and the test that the last FreeLibrary unloads
    // it would fail.
    dlclose(handle);
    return true;
}

using testing_support::LinkSwapper;

class Modules : public testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directories(Windows());
        // Installed as a copy, not as a link: the loader tells libraries apart by file, so
        // IsMapped can answer separately for the installed library and for FIXTURE_MODULE, which
        // lies outside the device.
        fs::copy_file(FIXTURE_MODULE, Installed());
    }

    fs::path Windows() const { return root_.path() / "Windows"; }
    fs::path Installed() const { return Windows() / "fixture.dll"; }

    testing_support::TempDeviceRoot root_;
};

TEST_F(Modules, OnlyTheExportsThatTheDefListsAreFoundAndAsItListsThem)
{
    const HMODULE module = LoadLibrary(u"\\Windows\\fixture.dll");
    ASSERT_NE(module, nullptr) << GetLastError();
    struct Case {
        const char* label;
        LPCWSTR name;
        std::optional<int> mark; // nothing: not found
    };
    // The number is what the function returns when called, so a match shows that the right
    // function was found and not just some address. The same export can appear twice: ordinal 240
    // is found and returns 240, while its name, OrdinalOnly, is not found.
    const Case cases[] = {
        {"ordinal of a NONAME export", MAKEINTRESOURCE(240), 240},
        {"name of a NONAME export", u"OrdinalOnly", std::nullopt},
        {"name", u"Named", 7},
        {"ordinal of a named export", MAKEINTRESOURCE(7), 7},
        {"name in another case", u"named", std::nullopt},
        {"name without an ordinal", u"NameOnly", 8},
        {"name given to another function", u"Shown", 9},
        {"function behind another name", u"RealFunction", std::nullopt},
        {"function not listed", u"Unlisted", std::nullopt},
        {"ordinal not listed", MAKEINTRESOURCE(241), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Cleared before each lookup so that the error checked below cannot be left over from an
        // earlier case.
        SetLastError(NO_ERROR);
        const FARPROC address = GetProcAddress(module, c.name);
        if (c.mark) {
            // Has to stop the test here, because the next line calls through the address.
            ASSERT_NE(address, nullptr);
            EXPECT_EQ(reinterpret_cast<Mark>(address)(), *c.mark);
        } else {
            EXPECT_EQ(address, nullptr);
            EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));
        }
    }
    const FARPROC narrow = GetProcAddressA(module, "Named");
    ASSERT_NE(narrow, nullptr);
    EXPECT_EQ(reinterpret_cast<Mark>(narrow)(), 7);

    // The loader itself sees nothing: the table is the only way in.
    void* loaded = dlopen(Installed().c_str(), RTLD_NOW | RTLD_NOLOAD);
    // This handle is a second reference to the library that LoadLibrary mapped. It is closed
    // before FreeLibrary, so that the module's own reference is the last one.
    ASSERT_NE(loaded, nullptr);
    for (const char* symbol : {"OrdinalOnly", "Named", "NameOnly", "RealFunction", "Unlisted"})
        EXPECT_EQ(dlsym(loaded, symbol), nullptr) << symbol;
    dlclose(loaded);
    EXPECT_TRUE(FreeLibrary(module));
}

TEST_F(Modules, TheHandleIsTheInstanceAndCountsReferencesUntilTheLastFree)
{
    const HMODULE module = LoadLibrary(u"\\Windows\\fixture.dll");
    ASSERT_NE(module, nullptr) << GetLastError();
    // The second load returns the same handle but counts as another reference, which is why two
    // FreeLibrary calls follow.
    EXPECT_EQ(LoadLibrary(u"fixture.dll"), module) << "a plain name is looked up in \\Windows";
    EXPECT_NE(FindResource(module, MAKEINTRESOURCE(300), RT_RCDATA), nullptr);
    WCHAR file[MAX_PATH] = {};
    // The length leaves out the terminator: 8 characters for \Windows, 1 for the separator and 11
    // for fixture.dll make 20.
    EXPECT_EQ(GetModuleFileName(module, file, MAX_PATH), 20u);
    EXPECT_EQ(std::u16string(file), u"\\Windows\\fixture.dll");

    EXPECT_TRUE(FreeLibrary(module));
    EXPECT_NE(GetProcAddress(module, u"Named"), nullptr) << "one reference is left";
    EXPECT_TRUE(FreeLibrary(module));
    EXPECT_FALSE(IsMapped(Installed())) << "the last free unloads the library";

    SetLastError(NO_ERROR);
    EXPECT_EQ(GetProcAddress(module, u"Named"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_FALSE(FreeLibrary(module));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

TEST_F(Modules, HandlesThatLoadLibraryDidNotGiveAreRefused)
{
    int local = 0;
    // A null handle, the running program's own module, and an address that belongs to no module at
    // all.
    const HMODULE handles[] = {nullptr, GetModuleHandle(nullptr), reinterpret_cast<HMODULE>(&local)};
    for (HMODULE handle : handles) {
        SCOPED_TRACE(handle);
        SetLastError(NO_ERROR);
        // Ordinal 240 is one that the fixture library does export, so a refusal here is due to the
        // handle and not to an unknown export.
        EXPECT_EQ(GetProcAddress(handle, MAKEINTRESOURCE(240)), nullptr);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
        EXPECT_FALSE(FreeLibrary(handle));
    }
}

TEST_F(Modules, LibrariesOutsideTheDeviceOrMissingOrBrokenAreRefusedAndNotLoaded)
{
    fs::create_symlink(FIXTURE_MODULE, Windows() / "outside.dll");
    std::ofstream(Windows() / "broken.dll") << "not a library\n";
    struct Case {
        LPCWSTR name;
        DWORD error;
    };
    // In the first path one ".." leads from Windows back to the device's top and the second would
    // leave it, so the path is refused as such. The outside.dll path is well formed and fails only
    // because of where its link leads.
    const Case cases[] = {
        {u"\\Windows\\..\\..\\fixture.dll", ERROR_BAD_PATHNAME},
        {u"C:\\Windows\\fixture.dll", ERROR_BAD_PATHNAME},
        {u"\\Windows\\outside.dll", ERROR_ACCESS_DENIED},
        {u"\\Windows\\missing.dll", ERROR_MOD_NOT_FOUND},
        {u"\\Windows", ERROR_ACCESS_DENIED},
        {u"\\Windows\\broken.dll", ERROR_BAD_FORMAT},
    };
    for (const Case& c : cases) {
        SetLastError(NO_ERROR);
        EXPECT_EQ(LoadLibrary(c.name), nullptr);
        EXPECT_EQ(GetLastError(), c.error);
    }
    // Comparing errors is not enough: a library could be mapped first and refused afterwards,
    // which would already have run its initialisers.
    EXPECT_FALSE(IsMapped(FIXTURE_MODULE)) << "the library outside the device was loaded";
}

// The library that loads is the file that was checked, whatever the link
// that named it points at by the time the loader opens it.
TEST_F(Modules, ALinkSwappedDuringTheLoadNeverLoadsALibraryOutsideTheDevice)
{
    // At least this many tries, and more (up to ten times as many) until one
    // got the inside file: a fast swapper can refuse many in a row.
    constexpr int kTries = 400;
    int inside = 0;
    int outside = 0;
    {
        // The relative target resolves next to the link, to the installed copy, while the other
        // target is the library outside. The block ends the swapper's life before the totals are
        // checked.
        LinkSwapper swapper(Windows() / "swap.dll", "fixture.dll", FIXTURE_MODULE);
        // With kTries at 400, the loop makes 400 attempts in any case, then goes on only while
        // inside is still 0, up to 4000.
        for (int attempt = 0; attempt < 10 * kTries && (attempt < kTries || inside == 0); ++attempt) {
            const HMODULE module = LoadLibrary(u"\\Windows\\swap.dll");
            // A refusal is a fair outcome while the link changes, so it counts for neither side.
            if (module == nullptr)
                continue;
            if (IsMapped(FIXTURE_MODULE))
                ++outside;
            else
                ++inside;
            WCHAR file[MAX_PATH] = {};
            GetModuleFileName(module, file, MAX_PATH);
            EXPECT_EQ(std::u16string(file), u"\\Windows\\fixture.dll");
            // Freed in every round: a library left mapped would make IsMapped answer for an
            // earlier attempt in the next one.
            FreeLibrary(module);
        }
    }
    EXPECT_EQ(outside, 0) << "a library outside the device was loaded";
    EXPECT_GT(inside, 0);
}

// Takes every descriptor but the spare ones while it lives, under a lowered
// limit so that filling them is quick.
class DescriptorsTaken {
public:
    explicit DescriptorsTaken(int spare)
    {
        getrlimit(RLIMIT_NOFILE, &limit_);
        // open returns the lowest free number, and the limit is one above the highest number
        // allowed. If it returns 10, the limit becomes 74 and descriptors 10 to 73 stay possible,
        // so at most 64 opens fill the table.
        int highest = open("/dev/null", O_RDONLY | O_CLOEXEC);
        close(highest);
        rlimit lowered = limit_;
        lowered.rlim_cur = static_cast<rlim_t>(highest) + 64;
        setrlimit(RLIMIT_NOFILE, &lowered);
        for (int fd; (fd = open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;)
            taken_.push_back(fd);
        // Gives back the last ones taken, so exactly that many opens can succeed at a time as long
        // as enough were taken.
        for (int i = 0; i < spare && !taken_.empty(); ++i) {
            close(taken_.back());
            taken_.pop_back();
        }
    }
    ~DescriptorsTaken()
    {
        for (int fd : taken_)
            close(fd);
        // Only the soft limit was lowered, so it can be raised again without privileges.
        setrlimit(RLIMIT_NOFILE, &limit_);
    }
    // A copy would close the same descriptors a second time and restore the limit too early.
    DescriptorsTaken(const DescriptorsTaken&) = delete;
    DescriptorsTaken& operator=(const DescriptorsTaken&) = delete;

private:
    rlimit limit_{};
    std::vector<int> taken_;
};

TEST_F(Modules, ALibraryThatCannotLoadForWantOfDescriptorsSaysSo)
{
    // None left: the device's top cannot be opened; one: the file below it
    // cannot.
    for (int spare : {0, 1}) {
        SCOPED_TRACE(spare);
        HMODULE module;
        DWORD error;
        {
            DescriptorsTaken taken(spare);
            SetLastError(NO_ERROR);
            module = LoadLibrary(u"\\Windows\\fixture.dll");
            // Kept in variables outside the block, so that the error is read straight after the
            // load and the checks, which may need descriptors to report a failure, run once the
            // descriptors are back.
            error = GetLastError();
        }
        EXPECT_EQ(module, nullptr);
        EXPECT_EQ(error, static_cast<DWORD>(ERROR_TOO_MANY_OPEN_FILES));
    }
    // With descriptors again, it loads.
    const HMODULE module = LoadLibrary(u"\\Windows\\fixture.dll");
    ASSERT_NE(module, nullptr) << GetLastError();
    EXPECT_TRUE(FreeLibrary(module));
}

} // namespace
