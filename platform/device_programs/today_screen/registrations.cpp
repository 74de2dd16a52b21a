#include "registrations.h"

#include <cstdio>

#include <todaycmn.h>

namespace ce::today {

namespace {

// Owns an open registry key.
class Key {
public:
    Key(HKEY root, std::u16string_view path, bool create = false)
    {
        std::u16string name(path);
        LONG status = create
                          ? RegCreateKeyEx(root, name.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key_, nullptr)
                          : RegOpenKeyEx(root, name.c_str(), 0, KEY_ALL_ACCESS, &key_);
        if (status != ERROR_SUCCESS)
            key_ = nullptr;
    }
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

bool ReadNumber(HKEY key, const WCHAR* name, DWORD& value)
{
    DWORD data = 0;
    DWORD size = sizeof data;
    if (RegQueryValueEx(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(&data), &size) != ERROR_SUCCESS)
        return false;
    value = data;
    return true;
}

std::u16string ReadText(HKEY key, const WCHAR* name)
{
    DWORD size = 0;
    if (RegQueryValueEx(key, name, nullptr, nullptr, nullptr, &size) != ERROR_SUCCESS || size == 0)
        return {};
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
        registration.enabled = ReadNumber(item.Get(), u"Enabled", value) && value == 1;
        registration.options = ReadNumber(item.Get(), u"Options", value) && value == 1;
        registration.library = ReadText(item.Get(), u"DLL");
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
    return RegSetValueEx(item.Get(), u"Enabled", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
}

void ReportBadItem(std::u16string_view name, const char* what)
{
    std::fprintf(stderr, "Today: item %s %s\n", Narrow(name).c_str(), what);
}

} // namespace ce::today
