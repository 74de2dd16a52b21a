/*
 * Reads and changes the Today items' registrations in the registry. Nothing is cached: each
 * function opens the keys it needs through Key, which closes them at the end of the scope, so a
 * list from ReadRegistrations is a snapshot. "Enabled" and "Fault" belong together:
 * SwitchOffForFault writes both, while StoreEnabled and ForgetFault remove the fault of an item
 * that is on again.
 */
#include "registrations.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include <todaycmn.h>

namespace ce::today {

namespace {

constexpr WCHAR kFaultValue[] = u"Fault";

// Owns an open registry key.
class Key {
public:
    // Copies the path because a string_view need not end in a null. A failed open leaves the key
    // null, which callers test through operator bool.
    Key(HKEY root, std::u16string_view path, bool create = false)
    {
        std::u16string name(path);
        LONG status = create
                          ? RegCreateKeyEx(root, name.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key_, nullptr)
                          : RegOpenKeyEx(root, name.c_str(), 0, KEY_ALL_ACCESS, &key_);
        if (status != ERROR_SUCCESS)
            key_ = nullptr;
    }
    // A copy would close the same handle twice.
    Key(const Key&) = delete;
    Key& operator=(const Key&) = delete;
    ~Key()
    {
        if (key_ != nullptr)
            RegCloseKey(key_);
    }
    HKEY Get() const { return key_; }
    explicit operator bool() const { return key_ != nullptr; }

private:
    HKEY key_ = nullptr;
};

// Leaves value untouched on failure, so the caller's default stands.
bool ReadNumber(HKEY key, const WCHAR* name, DWORD& value)
{
    DWORD data = 0;
    DWORD size = sizeof data;
    if (RegQueryValueEx(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(&data), &size) != ERROR_SUCCESS)
        return false;
    value = data;
    return true;
}

// Asks for the size first, then for the data. A value that is missing, empty or has grown between
// the two queries gives an empty text.
std::u16string ReadText(HKEY key, const WCHAR* name)
{
    DWORD size = 0;
    if (RegQueryValueEx(key, name, nullptr, nullptr, nullptr, &size) != ERROR_SUCCESS || size == 0)
        return {};
    // One character more than the data, so the text ends in a null even when the stored value does
    // not. A stored "ab" with its null is 6 bytes, which makes 4 characters here, cut to 2 below.
    std::u16string text(size / sizeof(WCHAR) + 1, u'\0');
    if (RegQueryValueEx(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(text.data()), &size) != ERROR_SUCCESS)
        return {};
    text.resize(std::char_traits<char16_t>::length(text.c_str()));
    return text;
}

std::string Narrow(std::u16string_view text)
{
    std::u16string whole(text);
    char buffer[256];
    // The length -1 converts up to and including the null. A text that does not fit in the buffer
    // gives 0, and so an empty string.
    int length = WideCharToMultiByte(CP_ACP, 0, whole.c_str(), -1, buffer, sizeof buffer, nullptr, nullptr);
    return length > 0 ? std::string(buffer) : std::string();
}

} // namespace

std::vector<Registration> ReadRegistrations()
{
    std::vector<Registration> found;
    Key items(HKEY_LOCAL_MACHINE, TODAY_ITEMS_KEY);
    if (!items)
        return found;
    for (DWORD index = 0;; ++index) {
        WCHAR name[MAX_PATH];
        // Set anew in each round, because RegEnumKeyEx replaces it with the length of the name it
        // found.
        DWORD length = MAX_PATH;
        if (RegEnumKeyEx(items.Get(), index, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        Key item(items.Get(), name);
        if (!item)
            continue;
        Registration registration;
        registration.name = name;
        DWORD value = 0;
        if (ReadNumber(item.Get(), u"Type", value))
            registration.type = value;
        // Only a stored 1 counts as on; a missing value or a 2 reads as off.
        registration.enabled = ReadNumber(item.Get(), u"Enabled", value) && value == 1;
        registration.options = ReadNumber(item.Get(), u"Options", value) && value == 1;
        registration.library = ReadText(item.Get(), u"DLL");
        registration.fault = ReadText(item.Get(), kFaultValue);
        found.push_back(std::move(registration));
    }
    return found;
}

LONG StoreEnabled(std::u16string_view name, bool enabled)
{
    Key items(HKEY_LOCAL_MACHINE, TODAY_ITEMS_KEY);
    if (!items)
        return ERROR_FILE_NOT_FOUND;
    Key item(items.Get(), name);
    if (!item)
        return ERROR_FILE_NOT_FOUND;
    DWORD value = enabled ? 1 : 0;
    LONG status =
        RegSetValueEx(item.Get(), u"Enabled", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
    // The fault goes only once the item is really on, so a failed write keeps the reason. The
    // deletion's status is not returned, since most often there may be no fault to delete.
    if (status == ERROR_SUCCESS && enabled)
        RegDeleteValue(item.Get(), kFaultValue);
    return status;
}

namespace {

// The supervisor, which switches items off, runs no item's code and shows no
// window, so it may wait for a writer holding the registry's turn longer
// than one registry call waits (wait_bound.h): a call that gives up is tried
// again, for up to some 16 s in all.
constexpr int kFaultTries = 8;

LONG StoreFaultOnce(HKEY item, std::u16string_view reason)
{
    DWORD off = 0;
    // Switching off comes before the reason: if only the second write fails, the item is off all
    // the same.
    LONG status = RegSetValueEx(item, u"Enabled", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&off), sizeof off);
    if (status != ERROR_SUCCESS)
        return status;
    std::u16string text(reason);
    // The size is in bytes and includes the null: "abc" takes (3 + 1) * 2 = 8.
    return RegSetValueEx(item, kFaultValue, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                         static_cast<DWORD>((text.size() + 1) * sizeof(WCHAR)));
}

LONG StoreFault(std::u16string_view name, std::u16string_view reason)
{
    Key items(HKEY_LOCAL_MACHINE, TODAY_ITEMS_KEY);
    Key item(items.Get(), name);
    if (!items || !item)
        return ERROR_FILE_NOT_FOUND;
    // Starts as a timeout so that the loop is entered; any other status, success or failure, ends
    // it. A further try writes both values again, which does no harm.
    LONG status = ERROR_TIMEOUT;
    for (int tries = 0; tries < kFaultTries && status == ERROR_TIMEOUT; ++tries)
        status = StoreFaultOnce(item.Get(), reason);
    return status;
}

} // namespace

std::vector<std::u16string> SwitchOffForFault(std::u16string_view name, std::u16string_view library,
                                              std::u16string_view reason)
{
    std::vector<std::u16string> names;
    // A given name decides alone; the library is looked at only when the name is empty.
    if (!name.empty()) {
        names.emplace_back(name);
    } else {
        for (const auto& registration : ReadRegistrations())
            if (registration.enabled && SameDevicePath(registration.library, library))
                names.push_back(registration.name);
    }
    // The predicate does the writing: it runs once for each name and removes those the registry
    // refused, so what remains is the list of items switched off.
    std::erase_if(names, [&](const std::u16string& each) { return StoreFault(each, reason) != ERROR_SUCCESS; });
    return names;
}

void ForgetFault(std::u16string_view name)
{
    Key items(HKEY_LOCAL_MACHINE, TODAY_ITEMS_KEY);
    Key item(items.Get(), name);
    if (items && item)
        RegDeleteValue(item.Get(), kFaultValue);
}

// Only ASCII letters are folded, as in the item host's library keys: "\Windows\X.dll" equals
// "\windows\x.DLL", but an accented capital differs from its small letter. The sizes are compared
// first so that equal does not read past the end of right.
bool SameDevicePath(std::u16string_view left, std::u16string_view right)
{
    auto fold = [](char16_t c) { return c < 128 ? static_cast<char16_t>(std::tolower(c)) : c; };
    return left.size() == right.size() && std::equal(left.begin(), left.end(), right.begin(),
                                                     [&](char16_t a, char16_t b) { return fold(a) == fold(b); });
}

// Each text continues the line ReportBadItem begins with the item's name, as in "Today: item Clock
// has no library it can load". They are literals, so nobody frees them.
const char* LibraryFailure(DWORD error)
{
    switch (error) {
    case ERROR_TOO_MANY_OPEN_FILES:
        return "cannot load its library: Too many open files";
    case ERROR_NOT_ENOUGH_MEMORY:
        return "cannot load its library: Cannot allocate memory";
    default:
        return "has no library it can load";
    }
}

void ReportBadItem(std::u16string_view name, const char* what)
{
    std::fprintf(stderr, "Today: item %s %s\n", Narrow(name).c_str(), what);
}

} // namespace ce::today
