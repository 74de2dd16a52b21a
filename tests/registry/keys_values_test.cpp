/*
 * Checks how keys and values behave through the registry calls: name matching, stored bytes and
 * types, buffer sizes, creation, deletion and enumeration. Most tests make a key with CreateKey,
 * write through SetDword or SetBytes, and compare what Read or an enumeration gives back. Names
 * match without regard to case but are kept as first written, and enumeration goes by name order.
 * Handles outlive the deletion of their key but then answer ERROR_KEY_DELETED, while a reset of
 * the registry ends them altogether.
 */
#include <functional>
#include <string>
#include <vector>

#include "base/text_convert.h"
#include "registry/connection.h"
#include "registry_fixture.h"

namespace registry_test {
namespace {

using RegistryKeys = RegistryTest;

TEST_F(RegistryKeys, NamesMatchWithoutRegardToCase)
{
    // Each row names one key and one value twice, differing only in case; the first spelling
    // writes and the second reads.
    struct Case {
        const char16_t* createdAs;
        const char16_t* openedAs;
        const char16_t* writtenAs;
        const char16_t* readAs;
    };
    const Case cases[] = {
        {u"Software\\Quorvik\\Tallyport", u"SOFTWARE\\quorvik\\TallyPort", u"Refresh", u"REFRESH"},
        {u"software\\x", u"Software\\X", u"listen", u"Listen"},
        {u"Today\\\"Tallyport\"", u"today\\\"TALLYPORT\"", u"DLL", u"dll"},
        {u"Mixed_1-2", u"mIXED_1-2", u"A.b c", u"a.B C"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(ce::ToUtf8(c.openedAs));
        HKEY created = CreateKey(c.createdAs);
        ASSERT_NE(created, nullptr);
        ASSERT_EQ(SetDword(created, c.writtenAs, 7), ERROR_SUCCESS);

        HKEY opened = nullptr;
        ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, c.openedAs, 0, KEY_ALL_ACCESS, &opened), ERROR_SUCCESS);
        const ReadBack back = Read(opened, c.readAs);
        EXPECT_EQ(back.result, ERROR_SUCCESS);
        // A DWORD is stored with its low byte first, so 7 reads back as 7, 0, 0, 0.
        EXPECT_EQ(back.data, (std::vector<BYTE>{7, 0, 0, 0}));

        DWORD disposition = 0;
        HKEY again = nullptr;
        EXPECT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, c.openedAs, 0, nullptr, 0, 0, nullptr, &again, &disposition),
                  ERROR_SUCCESS);
        // Creating under the other spelling must find the existing key; a second key differing
        // only in case would report REG_CREATED_NEW_KEY.
        EXPECT_EQ(disposition, static_cast<DWORD>(REG_OPENED_EXISTING_KEY));
    }
}

TEST_F(RegistryKeys, EnumerationKeepsNamesAsWritten)
{
    HKEY key = CreateKey(u"Case");
    ASSERT_NE(key, nullptr);
    ASSERT_NE(CreateKey(u"MixedCase", key), nullptr);
    ASSERT_EQ(SetDword(key, u"ValueName", 1), ERROR_SUCCESS);
    // The second write hits the same value: its data becomes 2, but the name stays ValueName as
    // first written.
    ASSERT_EQ(SetDword(key, u"VALUENAME", 2), ERROR_SUCCESS);

    WCHAR name[32];
    // On the way in, count is the room in characters, terminator included; on the way out it is
    // the length without the terminator. It has to be set again before each call.
    DWORD count = 32;
    ASSERT_EQ(RegEnumKeyEx(key, 0, name, &count, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
    EXPECT_EQ(std::u16string(name, count), u"MixedCase");

    count = 32;
    DWORD value = 0;
    DWORD size = sizeof value;
    ASSERT_EQ(RegEnumValue(key, 0, name, &count, nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size),
              ERROR_SUCCESS);
    EXPECT_EQ(std::u16string(name, count), u"ValueName");
    EXPECT_EQ(value, 2u);
    count = 32;
    // Nothing at index 1 proves that the two spellings did not make two values.
    EXPECT_EQ(RegEnumValue(key, 1, name, &count, nullptr, nullptr, nullptr, nullptr), ERROR_NO_MORE_ITEMS);
}

TEST_F(RegistryKeys, DataKeepsItsBytesAndType)
{
    struct Case {
        const char16_t* name;
        DWORD type;
        std::vector<BYTE> data;
    };
    const std::u16string dll = u"\\Windows\\Tallyport.dll";
    // The view reaches one past size() to take in the terminator, which c_str() guarantees. 22
    // characters and the terminator make 23, at two bytes each 46.
    const std::vector<BYTE> dllBytes = Bytes(std::u16string_view(dll.c_str(), dll.size() + 1));
    ASSERT_EQ(dllBytes.size(), 46u);
    // The type is a label stored with the data, not a rule for it: a REG_DWORD of three bytes, an
    // unnamed type number and a value without data all have to come back unchanged.
    const Case cases[] = {
        {u"Type", REG_DWORD, {4, 0, 0, 0}},
        {u"DLL", REG_SZ, dllBytes},
        {u"Blob", REG_BINARY, {0, 0xFF, 0, 0x80, 0x7F, 0}},
        {u"Short", REG_DWORD, {1, 2, 3}},
        {u"Empty", REG_NONE, {}},
        {u"Odd", 0x1234u, {9}},
    };
    HKEY key = CreateKey(u"Types");
    ASSERT_NE(key, nullptr);
    for (const Case& c : cases)
        ASSERT_EQ(SetBytes(key, c.name, c.type, c.data), ERROR_SUCCESS);

    // A fresh connection sees what the file holds, not what was cached.
    ce::registry::ResetForTesting();
    // The reset ended the old handle, so the key has to be opened again before reading.
    ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, u"Types", 0, 0, &key), ERROR_SUCCESS);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        const ReadBack back = Read(key, c.name);
        ASSERT_EQ(back.result, ERROR_SUCCESS);
        EXPECT_EQ(back.type, c.type);
        EXPECT_EQ(back.data, c.data);
    }
}

TEST_F(RegistryKeys, OverwriteReplacesTypeAndData)
{
    HKEY key = CreateKey(u"Over");
    ASSERT_NE(key, nullptr);
    ASSERT_EQ(SetBytes(key, u"V", REG_BINARY, {1, 2, 3, 4, 5, 6}), ERROR_SUCCESS);
    // The new data is shorter, four bytes after six, so any leftover tail would show in the
    // comparison below. The other spelling must hit the same value.
    ASSERT_EQ(SetDword(key, u"v", 9), ERROR_SUCCESS);
    const ReadBack back = Read(key, u"V");
    EXPECT_EQ(back.type, static_cast<DWORD>(REG_DWORD));
    EXPECT_EQ(back.data, (std::vector<BYTE>{9, 0, 0, 0}));
}

TEST_F(RegistryKeys, ShortBufferReportsTheSizeAndLeavesTheBuffer)
{
    HKEY key = CreateKey(u"Sizes");
    ASSERT_NE(key, nullptr);
    const std::vector<BYTE> data(46, 0x11);
    ASSERT_EQ(SetBytes(key, u"DLL", REG_SZ, data), ERROR_SUCCESS);

    // One byte short of the 46 stored. The fill byte 0xAB differs from the data's 0x11, so even a
    // partial copy would show.
    std::vector<BYTE> buffer(45, 0xAB);
    DWORD size = 45;
    DWORD type = 0;
    EXPECT_EQ(RegQueryValueEx(key, u"DLL", nullptr, &type, buffer.data(), &size), ERROR_MORE_DATA);
    EXPECT_EQ(size, 46u);
    EXPECT_EQ(buffer, std::vector<BYTE>(45, 0xAB));

    size = 0;
    // Without a buffer the call is a size query: it succeeds although size comes in as 0, and
    // gives the size needed.
    EXPECT_EQ(RegQueryValueEx(key, u"DLL", nullptr, nullptr, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(size, 46u);

    buffer.assign(50, 0xAB);
    size = 50;
    EXPECT_EQ(RegQueryValueEx(key, u"DLL", nullptr, nullptr, buffer.data(), &size), ERROR_SUCCESS);
    EXPECT_EQ(size, 46u);
    EXPECT_EQ(std::vector<BYTE>(buffer.begin(), buffer.begin() + 46), data);
    // With room to spare only the 46 stored bytes are written; the byte after them keeps its fill.
    EXPECT_EQ(buffer[46], 0xAB);
}

TEST_F(RegistryKeys, QueryArgumentsAndMissingValues)
{
    HKEY key = CreateKey(u"Args");
    ASSERT_NE(key, nullptr);
    ASSERT_EQ(SetDword(key, u"Here", 1), ERROR_SUCCESS);
    BYTE buffer[4];
    // A buffer without a size is refused, since the call could not know how much fits.
    EXPECT_EQ(RegQueryValueEx(key, u"Here", nullptr, nullptr, buffer, nullptr), ERROR_INVALID_PARAMETER);
    DWORD size = sizeof buffer;
    EXPECT_EQ(RegQueryValueEx(key, u"Gone", nullptr, nullptr, buffer, &size), ERROR_FILE_NOT_FOUND);
    // With neither buffer nor size, the call just tells whether the value exists.
    EXPECT_EQ(RegQueryValueEx(key, u"Here", nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
    // Null data is refused when a length other than zero comes with it.
    EXPECT_EQ(RegSetValueEx(key, u"Bad", 0, REG_BINARY, nullptr, 4), ERROR_INVALID_PARAMETER);
}

TEST_F(RegistryKeys, NullAndEmptyNameAreTheDefaultValue)
{
    HKEY key = CreateKey(u"Default");
    ASSERT_NE(key, nullptr);
    // Written under null and then read and deleted under the empty name: both mean the key's one
    // unnamed value.
    ASSERT_EQ(SetDword(key, nullptr, 5), ERROR_SUCCESS);
    EXPECT_EQ(Read(key, u"").data, (std::vector<BYTE>{5, 0, 0, 0}));
    ASSERT_EQ(RegDeleteValue(key, u""), ERROR_SUCCESS);
    EXPECT_EQ(Read(key, nullptr).result, ERROR_FILE_NOT_FOUND);
}

TEST_F(RegistryKeys, DeleteValue)
{
    HKEY key = CreateKey(u"Del");
    ASSERT_NE(key, nullptr);
    ASSERT_EQ(SetDword(key, u"Keep", 1), ERROR_SUCCESS);
    ASSERT_EQ(SetDword(key, u"Drop", 2), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteValue(key, u"DROP"), ERROR_SUCCESS);
    EXPECT_EQ(Read(key, u"Drop").result, ERROR_FILE_NOT_FOUND);
    // Deleting again reports the missing value rather than success, so callers can tell the two
    // apart.
    EXPECT_EQ(RegDeleteValue(key, u"Drop"), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(Read(key, u"Keep").result, ERROR_SUCCESS);
}

TEST_F(RegistryKeys, CreateMakesEveryMissingKeyOfThePath)
{
    DWORD disposition = 0;
    HKEY key = nullptr;
    ASSERT_EQ(
        RegCreateKeyEx(HKEY_LOCAL_MACHINE, u"A\\B\\C", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, &disposition),
        ERROR_SUCCESS);
    // The disposition speaks for the last key of the path, here C; A and B are made on the way
    // without a word of their own.
    EXPECT_EQ(disposition, static_cast<DWORD>(REG_CREATED_NEW_KEY));

    HKEY middle = nullptr;
    EXPECT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, u"A\\B", 0, 0, &middle), ERROR_SUCCESS);
    // The path is relative to A\B. C exists already and only D is new, which still counts as
    // created.
    ASSERT_EQ(RegCreateKeyEx(middle, u"C\\D", 0, nullptr, 0, 0, nullptr, &key, &disposition), ERROR_SUCCESS);
    EXPECT_EQ(disposition, static_cast<DWORD>(REG_CREATED_NEW_KEY));
    ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, u"a\\b\\c\\d", 0, nullptr, 0, 0, nullptr, &key, &disposition),
              ERROR_SUCCESS);
    EXPECT_EQ(disposition, static_cast<DWORD>(REG_OPENED_EXISTING_KEY));
    EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, u"A", 0, 0, &key), ERROR_FILE_NOT_FOUND);
    // A failed open sets the handle to null; until then key held the handle from the create above.
    EXPECT_EQ(key, nullptr);
    EXPECT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, u"A\\X", 0, 0, &key), ERROR_FILE_NOT_FOUND);
}

TEST_F(RegistryKeys, EmptySubkeyGivesANewHandleToTheSameKey)
{
    HKEY key = CreateKey(u"Same");
    ASSERT_NE(key, nullptr);
    // Null and the empty string both stand for the key itself.
    for (const char16_t* subKey : {static_cast<const char16_t*>(nullptr), u""}) {
        HKEY other = nullptr;
        ASSERT_EQ(RegOpenKeyEx(key, subKey, 0, 0, &other), ERROR_SUCCESS);
        // Each open issues its own handle, so closing other must leave key usable, as the read
        // after the close shows.
        EXPECT_NE(other, key);
        ASSERT_EQ(SetDword(other, u"Via", 3), ERROR_SUCCESS);
        EXPECT_EQ(RegCloseKey(other), ERROR_SUCCESS);
        EXPECT_EQ(Read(key, u"Via").result, ERROR_SUCCESS);
        ASSERT_EQ(RegDeleteValue(key, u"Via"), ERROR_SUCCESS);
    }
}

TEST_F(RegistryKeys, MalformedNamesAreRefused)
{
    // The limit is 255 characters for one name, not for the whole path. The longer path fails
    // because its second part has 256, although "ok" is fine.
    const std::u16string longest(255, u'k');
    const std::u16string tooLong(256, u'k');
    const std::u16string tooLongInPath = u"ok\\" + tooLong;
    struct Case {
        const char16_t* path;
        LONG expected;
    };
    // Empty parts, from a doubled, leading or trailing backslash, give ERROR_BAD_PATHNAME. A part
    // that is too long, or that holds half a surrogate pair and so has no UTF-8 form, gives
    // ERROR_INVALID_PARAMETER.
    const Case cases[] = {
        {u"a\\\\b", ERROR_BAD_PATHNAME},
        {u"\\a", ERROR_BAD_PATHNAME},
        {u"a\\", ERROR_BAD_PATHNAME},
        {u"\\", ERROR_BAD_PATHNAME},
        {tooLong.c_str(), ERROR_INVALID_PARAMETER},
        {tooLongInPath.c_str(), ERROR_INVALID_PARAMETER},
        {u"bad\xD800surrogate", ERROR_INVALID_PARAMETER},
        {longest.c_str(), ERROR_SUCCESS},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(ce::ToUtf8(c.path));
        HKEY key = nullptr;
        EXPECT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, c.path, 0, nullptr, 0, 0, nullptr, &key, nullptr), c.expected);
        // Opening checks the name before it looks for the key, or the bad rows would answer
        // ERROR_FILE_NOT_FOUND. The longest name opens because the create just made it.
        EXPECT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, c.path, 0, 0, &key), c.expected);
        // A backslash is an ordinary character in a value name, so the path rows succeed here. The
        // length limit then covers the whole text: "ok\" and 256 letters make 259 characters,
        // which is refused.
        EXPECT_EQ(SetDword(HKEY_LOCAL_MACHINE, c.path, 1),
                  c.expected == ERROR_BAD_PATHNAME ? ERROR_SUCCESS : c.expected);
    }
}

TEST_F(RegistryKeys, DeleteKeyTakesItsSubkeysAndValues)
{
    HKEY deep = CreateKey(u"Tree\\Branch\\Leaf");
    ASSERT_NE(deep, nullptr);
    ASSERT_EQ(SetDword(deep, u"LeafValue", 1), ERROR_SUCCESS);
    HKEY branch = CreateKey(u"Tree\\Branch");
    ASSERT_EQ(SetDword(branch, u"BranchValue", 2), ERROR_SUCCESS);
    ASSERT_NE(CreateKey(u"Sibling"), nullptr);

    // Deleting takes Leaf along with Branch, matched in another case, but neither the parent Tree
    // nor Sibling.
    ASSERT_EQ(RegDeleteKey(HKEY_LOCAL_MACHINE, u"TREE\\branch"), ERROR_SUCCESS);

    HKEY key = nullptr;
    EXPECT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, u"Tree\\Branch", 0, 0, &key), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, u"Tree", 0, 0, &key), ERROR_SUCCESS);
    EXPECT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, u"Sibling", 0, 0, &key), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteKey(HKEY_LOCAL_MACHINE, u"Tree\\Branch"), ERROR_FILE_NOT_FOUND);

    // Recreated keys start empty, and the old handles stay dead.
    HKEY reborn = CreateKey(u"Tree\\Branch\\Leaf");
    ASSERT_NE(reborn, nullptr);
    EXPECT_EQ(Read(reborn, u"LeafValue").result, ERROR_FILE_NOT_FOUND);
    // Values under both recreated keys must be gone; if the delete had removed only the keys, old
    // values could turn up again here.
    EXPECT_EQ(Read(CreateKey(u"Tree\\Branch"), u"BranchValue").result, ERROR_FILE_NOT_FOUND);
    // A handle belongs to the key it was opened on, not to its path: the new Leaf has the same
    // path, yet deep stays dead.
    EXPECT_EQ(Read(deep, u"LeafValue").result, ERROR_KEY_DELETED);
}

TEST_F(RegistryKeys, DeletedKeyAnswersKeyDeleted)
{
    HKEY key = CreateKey(u"Doomed");
    ASSERT_NE(key, nullptr);
    ASSERT_EQ(SetDword(key, u"V", 1), ERROR_SUCCESS);
    ASSERT_EQ(RegDeleteKey(HKEY_LOCAL_MACHINE, u"Doomed"), ERROR_SUCCESS);

    WCHAR name[8];
    DWORD count = 8;
    HKEY sub = nullptr;
    // The handle itself is still open, so the answer is ERROR_KEY_DELETED and not
    // ERROR_INVALID_HANDLE.
    EXPECT_EQ(Read(key, u"V").result, ERROR_KEY_DELETED);
    EXPECT_EQ(SetDword(key, u"V", 1), ERROR_KEY_DELETED);
    EXPECT_EQ(RegDeleteValue(key, u"V"), ERROR_KEY_DELETED);
    // Even an open without a subkey, which would only copy the handle, fails once the key is gone.
    EXPECT_EQ(RegOpenKeyEx(key, nullptr, 0, 0, &sub), ERROR_KEY_DELETED);
    EXPECT_EQ(RegCreateKeyEx(key, u"Sub", 0, nullptr, 0, 0, nullptr, &sub, nullptr), ERROR_KEY_DELETED);
    EXPECT_EQ(RegEnumValue(key, 0, name, &count, nullptr, nullptr, nullptr, nullptr), ERROR_KEY_DELETED);
    EXPECT_EQ(RegEnumKeyEx(key, 0, name, &count, nullptr, nullptr, nullptr, nullptr), ERROR_KEY_DELETED);
    // The holder must still be able to give the handle back, so closing succeeds.
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
}

TEST_F(RegistryKeys, PredefinedRootsCannotBeDeleted)
{
    ASSERT_NE(CreateKey(u"Inside"), nullptr);
    // The empty name would mean the root itself, which may not go. Null is a bad argument here,
    // although RegOpenKeyEx takes it for the key itself.
    EXPECT_EQ(RegDeleteKey(HKEY_LOCAL_MACHINE, u""), ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegDeleteKey(HKEY_LOCAL_MACHINE, nullptr), ERROR_INVALID_PARAMETER);
    HKEY key = nullptr;
    EXPECT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, u"Inside", 0, 0, &key), ERROR_SUCCESS);
}

TEST_F(RegistryKeys, EnumerationFollowsNameOrder)
{
    HKEY key = CreateKey(u"List");
    ASSERT_NE(key, nullptr);
    // The names are made out of order, so an enumeration in order of creation would give gamma
    // first and fail.
    for (const char16_t* name : {u"gamma", u"Alpha", u"beta"}) {
        ASSERT_NE(CreateKey(name, key), nullptr);
        ASSERT_EQ(SetBytes(key, name, REG_SZ, Bytes(name)), ERROR_SUCCESS);
    }
    const std::u16string expected[] = {u"Alpha", u"beta", u"gamma"};

    for (DWORD index = 0; index < 3; ++index) {
        WCHAR name[16];
        DWORD count = 16;
        FILETIME written{};
        ASSERT_EQ(RegEnumKeyEx(key, index, name, &count, nullptr, nullptr, nullptr, &written), ERROR_SUCCESS);
        EXPECT_EQ(std::u16string(name, count), expected[index]);
        // The terminator is written although count leaves it out.
        EXPECT_EQ(name[count], u'\0');
        // FILETIME counts steps of 100 ns from the year 1601, so the high half is nonzero for any
        // time later than about seven minutes after that start. Zero would mean that no time was
        // filled in.
        EXPECT_NE(written.dwHighDateTime, 0u);

        count = 16;
        DWORD type = 0;
        std::vector<BYTE> data(32);
        DWORD size = 32;
        ASSERT_EQ(RegEnumValue(key, index, name, &count, nullptr, &type, data.data(), &size), ERROR_SUCCESS);
        EXPECT_EQ(std::u16string(name, count), expected[index]);
        EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
        // size now holds the bytes written, 10 for Alpha; the unused rest of the 32 must go before
        // comparing.
        data.resize(size);
        EXPECT_EQ(data, Bytes(expected[index]));
    }
    WCHAR name[16];
    DWORD count = 16;
    EXPECT_EQ(RegEnumKeyEx(key, 3, name, &count, nullptr, nullptr, nullptr, nullptr), ERROR_NO_MORE_ITEMS);
    EXPECT_EQ(RegEnumValue(key, 3, name, &count, nullptr, nullptr, nullptr, nullptr), ERROR_NO_MORE_ITEMS);
}

TEST_F(RegistryKeys, EnumerationWithShortBuffers)
{
    HKEY key = CreateKey(u"Short");
    ASSERT_NE(key, nullptr);
    ASSERT_NE(CreateKey(u"Five5", key), nullptr);
    ASSERT_EQ(SetBytes(key, u"Five5", REG_BINARY, {1, 2, 3, 4}), ERROR_SUCCESS);

    WCHAR name[8] = {u'x', u'x', u'x', u'x', u'x', u'x', u'x', u'x'};
    DWORD count = 5; // no room for the terminator
    EXPECT_EQ(RegEnumKeyEx(key, 0, name, &count, nullptr, nullptr, nullptr, nullptr), ERROR_MORE_DATA);
    EXPECT_EQ(name[0], u'x');
    EXPECT_EQ(RegEnumValue(key, 0, name, &count, nullptr, nullptr, nullptr, nullptr), ERROR_MORE_DATA);
    EXPECT_EQ(name[0], u'x');

    count = 6;
    BYTE data[3] = {};
    DWORD size = sizeof data;
    // Six characters are enough for the name and its terminator, so only the data falls short:
    // three bytes of room for four. size then gives the four needed.
    EXPECT_EQ(RegEnumValue(key, 0, name, &count, nullptr, nullptr, data, &size), ERROR_MORE_DATA);
    EXPECT_EQ(size, 4u);
    count = 6;
    EXPECT_EQ(RegEnumKeyEx(key, 0, name, &count, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
    EXPECT_EQ(count, 5u);
}

// Gives an empty string on failure, which is also what the unnamed value would give, so callers
// have to look at result to tell them apart.
std::u16string EnumValueName(HKEY key, DWORD index, LONG* result)
{
    WCHAR name[32];
    DWORD count = 32;
    *result = RegEnumValue(key, index, name, &count, nullptr, nullptr, nullptr, nullptr);
    return *result == ERROR_SUCCESS ? std::u16string(name, count) : std::u16string();
}

// The counterpart for subkeys, with the same rule for result.
std::u16string EnumKeyName(HKEY key, DWORD index, LONG* result)
{
    WCHAR name[32];
    DWORD count = 32;
    *result = RegEnumKeyEx(key, index, name, &count, nullptr, nullptr, nullptr, nullptr);
    return *result == ERROR_SUCCESS ? std::u16string(name, count) : std::u16string();
}

// An enumeration continues from where the last call stopped; whatever
// changed in between, each index still names the entry at that place now.
TEST_F(RegistryKeys, EnumerationAnswersByIndexAcrossChanges)
{
    HKEY key = CreateKey(u"Walk");
    ASSERT_NE(key, nullptr);
    // The letters leave gaps, so that later entries can fall before, between or after the existing
    // ones. Values and subkeys get the same names.
    for (const char16_t* name : {u"b", u"d", u"f"}) {
        ASSERT_EQ(SetDword(key, name, 1), ERROR_SUCCESS);
        ASSERT_NE(CreateKey(name, key), nullptr);
    }
    // A second handle to the same key, to show that two walks do not disturb each other.
    HKEY second = nullptr;
    ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, u"Walk", 0, 0, &second), ERROR_SUCCESS);

    // The change runs before the enumeration call, and a null expected stands for the end of the
    // list. The steps build on one another, so their order matters.
    struct Step {
        const char* what;
        std::function<void()> change;
        HKEY handle;
        DWORD index;
        const char16_t* expected;
    };
    // Adding a makes the values a, b, d, f, so index 2 turns from f to d. Removing a leaves b, d,
    // f, with nothing at 3. Removing f empties index 2, and adding e fills it again with b, d, e.
    // A place remembered by name or offset alone would miss one of these.
    const std::vector<Step> steps = {
        {"first", [] {}, key, 0, u"b"},
        {"next", [] {}, key, 1, u"d"},
        {"same again", [] {}, key, 1, u"d"},
        {"another handle", [] {}, second, 0, u"b"},
        {"back on the first", [] {}, key, 2, u"f"},
        {"an entry added before the place", [&] { SetDword(key, u"a", 1); }, key, 2, u"d"},
        {"an entry removed before the place", [&] { RegDeleteValue(key, u"a"); }, key, 3, nullptr},
        {"backwards", [] {}, key, 0, u"b"},
        {"skipping ahead", [] {}, key, 2, u"f"},
        {"the entry at the place removed", [&] { RegDeleteValue(key, u"f"); }, key, 2, nullptr},
        {"renewed after the end", [&] { SetDword(key, u"e", 1); }, key, 2, u"e"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.change();
        // Starts as an error that no step expects, so a result left unset cannot pass.
        LONG result = ERROR_GEN_FAILURE;
        const std::u16string name = EnumValueName(step.handle, step.index, &result);
        if (step.expected == nullptr) {
            EXPECT_EQ(result, ERROR_NO_MORE_ITEMS);
        } else {
            EXPECT_EQ(result, ERROR_SUCCESS);
            EXPECT_EQ(name, step.expected);
        }
    }

    // Subkeys walk the same way; a key made by another handle counts too.
    LONG result = ERROR_GEN_FAILURE;
    // The steps above changed only values, so the subkeys are still b, d and f.
    EXPECT_EQ(EnumKeyName(key, 0, &result), u"b");
    EXPECT_EQ(EnumKeyName(key, 1, &result), u"d");
    ASSERT_NE(CreateKey(u"c", second), nullptr);
    // With c added through the other handle the subkeys are b, c, d, f: index 2 is d again, where
    // f stood before.
    EXPECT_EQ(EnumKeyName(key, 2, &result), u"d");
    EXPECT_EQ(EnumKeyName(key, 3, &result), u"f");
    EXPECT_EQ(EnumKeyName(key, 4, &result), u"");
    EXPECT_EQ(result, ERROR_NO_MORE_ITEMS);
}

// Enumerating one key does not steer a walk over another key, even through a
// handle value that was closed and issued again.
TEST_F(RegistryKeys, EnumerationOfAReopenedHandleStartsAfresh)
{
    HKEY one = CreateKey(u"One");
    ASSERT_NE(one, nullptr);
    for (const char16_t* name : {u"a", u"b", u"c"})
        ASSERT_EQ(SetDword(one, name, 1), ERROR_SUCCESS);
    HKEY two = CreateKey(u"Two");
    ASSERT_NE(two, nullptr);
    for (const char16_t* name : {u"x", u"y"})
        ASSERT_EQ(SetDword(two, name, 1), ERROR_SUCCESS);

    LONG result = ERROR_GEN_FAILURE;
    EXPECT_EQ(EnumValueName(one, 0, &result), u"a");
    // The walk over Two comes between two steps of the walk over One. Had it moved a shared place,
    // the next call would not give b.
    EXPECT_EQ(EnumValueName(two, 1, &result), u"y");
    EXPECT_EQ(EnumValueName(one, 1, &result), u"b");
    // The root holds only the keys One and Two and no values, so anything found here would come
    // from another key's walk.
    EXPECT_EQ(EnumValueName(HKEY_LOCAL_MACHINE, 0, &result), u"");
    EXPECT_EQ(result, ERROR_NO_MORE_ITEMS);
    ASSERT_EQ(RegCloseKey(one), ERROR_SUCCESS);
    // Index 2 would be c, but a closed handle is refused before any remembered place is used.
    EXPECT_EQ(EnumValueName(one, 2, &result), u"");
    EXPECT_EQ(result, ERROR_INVALID_HANDLE);
    // Going back to index 0 after y at index 1 must start from the first entry, untouched by the
    // close of the other handle.
    EXPECT_EQ(EnumValueName(two, 0, &result), u"x");
}

} // namespace
} // namespace registry_test
