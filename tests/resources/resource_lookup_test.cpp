// FindResource and friends: names, types, modules and handles.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <algorithm>
#include <cstring>

#include "resources/find.h"
#include "windows.h"

namespace {

struct LookupCase {
    const char* label;
    LPCWSTR name;
    LPCWSTR type;
    DWORD error; // NO_ERROR: found
};

// The error tells which step failed: the type is judged first, so number 104 under RT_CURSOR
// reports the type, while 105 under RT_DIALOG reports the name. Text of the form "#104" counts as
// the number, but the text "DIALOG" is not the numeric type RT_DIALOG.
const LookupCase lookups[] = {
    {"number", MAKEINTRESOURCE(104), RT_DIALOG, NO_ERROR},
    {"text as written", u"AboutBox", RT_DIALOG, NO_ERROR},
    {"upper case", u"ABOUTBOX", RT_DIALOG, NO_ERROR},
    {"lower case", u"aboutbox", RT_DIALOG, NO_ERROR},
    {"number as text", u"#104", RT_DIALOG, NO_ERROR},
    {"prefix of a name", u"About", RT_DIALOG, ERROR_RESOURCE_NAME_NOT_FOUND},
    {"missing number", MAKEINTRESOURCE(105), RT_DIALOG, ERROR_RESOURCE_NAME_NOT_FOUND},
    {"name of another type", MAKEINTRESOURCE(104), RT_MENU, ERROR_RESOURCE_NAME_NOT_FOUND},
    {"missing type", MAKEINTRESOURCE(104), RT_CURSOR, ERROR_RESOURCE_TYPE_NOT_FOUND},
    {"text type", MAKEINTRESOURCE(104), u"DIALOG", ERROR_RESOURCE_TYPE_NOT_FOUND},
};

void PrintTo(const LookupCase& c, std::ostream* out)
{
    *out << c.label;
}

class FindResourceCase : public testing::TestWithParam<LookupCase> {};

TEST_P(FindResourceCase, FindsByNumberOrNameInAnyCase)
{
    const LookupCase& c = GetParam();
    // A successful lookup is expected to leave the last error alone, so it is cleared first;
    // otherwise a value from an earlier test could fail the comparison.
    SetLastError(NO_ERROR);
    const HRSRC found = FindResource(nullptr, c.name, c.type);
    EXPECT_EQ(found != nullptr, c.error == NO_ERROR);
    EXPECT_EQ(GetLastError(), c.error);
}

INSTANTIATE_TEST_SUITE_P(Fixture, FindResourceCase, testing::ValuesIn(lookups), [](const auto& info) {
    std::string name = info.param.label;
    // GoogleTest accepts only letters, digits and underscores in parameter names, and the labels
    // contain spaces.
    std::replace(name.begin(), name.end(), ' ', '_');
    return name;
});

TEST(LoadResource, GivesTheBytesThatFindGives)
{
    const HMODULE program = GetModuleHandle(nullptr);
    const HRSRC resource = FindResource(program, MAKEINTRESOURCE(108), RT_MENU);
    ASSERT_NE(resource, nullptr);
    const HGLOBAL loaded = LoadResource(program, resource);
    const auto bytes = ce::resources::Find(program, MAKEINTRESOURCE(108), RT_MENU);
    // The addresses are compared, not the contents: the handle route and Find must lead to the
    // same bytes in place, without a copy.
    EXPECT_EQ(LockResource(loaded), static_cast<const void*>(bytes.data()));
    EXPECT_EQ(SizeofResource(program, resource), bytes.size());
    // The header takes 4 bytes. The pop-up takes 2 for flags and 24 for "Dummy Popup" with its
    // terminator; the item takes 4 for flags and id and 22 for "Disconnect". That is 4 + 26 + 26 =
    // 56.
    EXPECT_EQ(bytes.size(), 56u);
}

// Only its address matters: dladdr maps it to the module that contains it.
int SymbolOfTheProgram()
{
    return 0;
}

TEST(GetModuleHandle, NullIsTheProgramsLoadAddress)
{
    Dl_info info{};
    // Unlike most C library calls, dladdr returns zero on failure.
    ASSERT_NE(dladdr(reinterpret_cast<const void*>(&SymbolOfTheProgram), &info), 0);
    EXPECT_EQ(GetModuleHandle(nullptr), static_cast<HMODULE>(info.dli_fbase));
}

TEST(FindResource, RefusesAnUnknownModule)
{
    const auto bogus = reinterpret_cast<HMODULE>(0x10000);
    EXPECT_EQ(FindResource(bogus, MAKEINTRESOURCE(104), RT_DIALOG), nullptr);
    // This error differs from the missing type and missing name ones: the module as a whole has no
    // resources to search.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_DATA_NOT_FOUND));
    EXPECT_TRUE(ce::resources::Find(bogus, MAKEINTRESOURCE(104), RT_DIALOG).empty());
    WCHAR buffer[8] = u"x";
    EXPECT_EQ(LoadString(reinterpret_cast<HINSTANCE>(0x10000), 40009, buffer, 8), 0);
}

TEST(LoadResource, RefusesHandlesThatAreNotTheModules)
{
    const HMODULE program = GetModuleHandle(nullptr);
    const HRSRC resource = FindResource(program, MAKEINTRESOURCE(104), RT_DIALOG);
    ASSERT_NE(resource, nullptr);
    const auto bogusModule = reinterpret_cast<HMODULE>(0x10000);
    // One byte past a real handle still points near valid entries, so a mere range check might
    // accept it. The calls below must refuse it all the same.
    const auto bogusResource = reinterpret_cast<HRSRC>(const_cast<char*>(reinterpret_cast<const char*>(resource) + 1));

    EXPECT_EQ(LoadResource(bogusModule, resource), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_EQ(LoadResource(program, bogusResource), nullptr);
    EXPECT_EQ(SizeofResource(program, bogusResource), 0u);
    EXPECT_EQ(SizeofResource(bogusModule, resource), 0u);
    // A stack address belongs to no module's resources.
    int local = 0;
    EXPECT_EQ(LockResource(&local), nullptr);
    EXPECT_EQ(LockResource(nullptr), nullptr);
}

// The handle from dlopen is not an HMODULE here; the module's load address is. It is found through
// a symbol the library exports, and null means that the symbol or its module could not be found.
HMODULE InstanceOf(void* library)
{
    Dl_info info{};
    void* symbol = dlsym(library, "ResourceTestModuleMarker");
    if (symbol == nullptr || dladdr(symbol, &info) == 0)
        return nullptr;
    return static_cast<HMODULE>(info.dli_fbase);
}

TEST(LoadedModule, HasItsOwnResourcesUntilItIsUnloaded)
{
    void* library = dlopen(TEST_MODULE_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    const HMODULE module = InstanceOf(library);
    ASSERT_NE(module, nullptr);
    // If both were the same module, the checks below could be met by the program's own resources.
    ASSERT_NE(module, GetModuleHandle(nullptr));

    WCHAR buffer[32];
    // String 1 exists in both modules with different lengths, 13 and 8 units, so the result shows
    // which table was read.
    EXPECT_EQ(LoadString(module, 1, buffer, 32), 13);
    EXPECT_EQ(std::u16string(buffer), u"Module string");
    EXPECT_EQ(LoadString(GetModuleHandle(nullptr), 1, buffer, 32), 8) << "the program's own string 1";
    // The program does have dialog 104. A null result shows that a lookup in the module does not
    // fall back to the program.
    EXPECT_EQ(FindResource(module, MAKEINTRESOURCE(104), RT_DIALOG), nullptr);

    const HRSRC data = FindResource(module, MAKEINTRESOURCE(300), RT_RCDATA);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(SizeofResource(module, data), 6u);
    EXPECT_EQ(std::memcmp(LockResource(LoadResource(module, data)), "module", 6), 0);
    EXPECT_EQ(LoadResource(GetModuleHandle(nullptr), data), nullptr) << "another module's handle";

    ASSERT_EQ(dlclose(library), 0);
    // The module value is now only a stale address. It must be refused like one that never
    // belonged to a module, so unloading has to take its resources out of the lookup.
    EXPECT_EQ(FindResource(module, MAKEINTRESOURCE(300), RT_RCDATA), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_DATA_NOT_FOUND));
}

} // namespace
