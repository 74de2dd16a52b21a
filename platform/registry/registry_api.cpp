// The Reg* calls: argument checks and buffer handling over the registry connection.
#include <algorithm>
#include <cstdio>
#include <new>
#include <string>

#include "registry/connection.h"
#include "registry/store_failures.h"
#include "winreg.h"

using namespace ce::registry;

namespace {

// Says on standard error what went wrong with the database, once per call,
// and keeps it among the store's failures.
template <typename T>
LONG Report(const ce::Expected<T>& outcome)
{
    if (outcome)
        return ERROR_SUCCESS;
    std::string line = outcome.error().message;
    if (!line.empty()) {
        NoteStoreFailure(outcome.error());
        std::replace(line.begin(), line.end(), '\n', ' ');
        std::fprintf(stderr, "%s\n", line.c_str());
    }
    return outcome.error().code;
}

// No exception leaves the API.
template <typename Call>
LONG Guarded(Call&& call) noexcept
{
    // The function is noexcept, so an exception that got past these handlers would end the
    // process. The calls spell their results as LONG{...} because every return in a lambda must
    // deduce the same type.
    try {
        return call();
    } catch (const std::bad_alloc&) {
        return ERROR_NOT_ENOUGH_MEMORY;
    } catch (...) {
        return ERROR_GEN_FAILURE;
    }
}

ce::Expected<KeyId> Walk(KeyStore& store, KeyId key, const std::vector<Name>& path)
{
    for (const Name& name : path) {
        auto found = store.FindSubkey(key, name);
        if (!found)
            return found.error();
        if (!*found)
            return ce::Failure(ERROR_FILE_NOT_FOUND, {});
        key = **found;
    }
    return key;
}

// Copies a name with its terminator into a buffer of count units.
LONG PutName(const std::u16string& name, LPWSTR buffer, LPDWORD count)
{
    // The count going in includes room for the terminator, the one coming out does not. A name of
    // 3 units needs a count of 4 and sets it to 3; a count of 3 fails and leaves both buffer and
    // count untouched.
    if (*count <= name.size())
        return ERROR_MORE_DATA;
    std::copy(name.begin(), name.end(), buffer);
    buffer[name.size()] = u'\0';
    *count = static_cast<DWORD>(name.size());
    return ERROR_SUCCESS;
}

// The size protocol of value data: size only, or copy when it fits.
LONG PutData(const std::vector<BYTE>& data, LPBYTE buffer, LPDWORD size)
{
    // Without a size pointer there is nothing to report. The callers have already refused a data
    // buffer that comes without one.
    if (size == nullptr)
        return ERROR_SUCCESS;
    const DWORD needed = static_cast<DWORD>(data.size());
    // For 8 bytes of data and a size of 4, nothing is copied and the size becomes 8, so the caller
    // can retry with enough room. A null buffer with any size also gets 8, but succeeds.
    if (buffer != nullptr && *size < needed) {
        *size = needed;
        return ERROR_MORE_DATA;
    }
    if (buffer != nullptr)
        std::copy(data.begin(), data.end(), buffer);
    *size = needed;
    return ERROR_SUCCESS;
}

} // namespace

LONG RegOpenKeyEx(HKEY key, LPCWSTR subKey, DWORD, REGSAM, PHKEY result)
{
    return Guarded([&] {
        if (result == nullptr)
            return LONG{ERROR_INVALID_PARAMETER};
        *result = nullptr;
        auto path = SplitKeyPath(subKey);
        if (!path)
            return path.error().code;
        Connection& registry = Connection::Instance();
        auto opened =
            registry.OnKey(key, Access::Read, [&](KeyStore& store, KeyId id) { return Walk(store, id, *path); });
        if (opened)
            *result = registry.Issue(*opened);
        return Report(opened);
    });
}

LONG RegCreateKeyEx(HKEY key, LPCWSTR subKey, DWORD, LPWSTR, DWORD, REGSAM, LPSECURITY_ATTRIBUTES, PHKEY result,
                    LPDWORD disposition)
{
    return Guarded([&] {
        if (result == nullptr || subKey == nullptr)
            return LONG{ERROR_INVALID_PARAMETER};
        *result = nullptr;
        auto path = SplitKeyPath(subKey);
        if (!path)
            return path.error().code;
        struct Made {
            KeyId id;
            bool created;
        };
        Connection& registry = Connection::Instance();
        auto made = registry.OnKey(key, Access::Create, [&](KeyStore& store, KeyId id) -> ce::Expected<Made> {
            bool created = false;
            for (const Name& name : *path) {
                auto found = store.FindSubkey(id, name);
                if (!found)
                    return found.error();
                created = !*found;
                auto next = *found ? ce::Expected<KeyId>(**found) : store.AddSubkey(id, name);
                if (!next)
                    return next.error();
                id = *next;
            }
            return Made{id, created};
        });
        if (made) {
            *result = registry.Issue(made->id);
            if (disposition != nullptr)
                *disposition = made->created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
        }
        return Report(made);
    });
}

LONG RegQueryValueEx(HKEY key, LPCWSTR valueName, LPDWORD, LPDWORD type, LPBYTE data, LPDWORD dataSize)
{
    return Guarded([&] {
        if (data != nullptr && dataSize == nullptr)
            return LONG{ERROR_INVALID_PARAMETER};
        auto name = ValueName(valueName);
        if (!name)
            return name.error().code;
        auto value = Connection::Instance().OnKey(key, Access::Read,
                                                  [&](KeyStore& store, KeyId id) -> ce::Expected<StoredValue> {
                                                      auto found = store.FindValue(id, *name);
                                                      if (!found)
                                                          return found.error();
                                                      if (!*found)
                                                          return ce::Failure(ERROR_FILE_NOT_FOUND, {});
                                                      return std::move(**found);
                                                  });
        if (!value)
            return Report(value);
        if (type != nullptr)
            *type = value->type;
        return PutData(value->data, data, dataSize);
    });
}

LONG RegSetValueEx(HKEY key, LPCWSTR valueName, DWORD, DWORD type, const BYTE* data, DWORD dataSize)
{
    return Guarded([&] {
        if (data == nullptr && dataSize != 0)
            return LONG{ERROR_INVALID_PARAMETER};
        auto name = ValueName(valueName);
        if (!name)
            return name.error().code;
        const std::span<const BYTE> bytes(data, data ? dataSize : 0);
        return Report(Connection::Instance().OnKey(
            key, Access::Create, [&](KeyStore& store, KeyId id) { return store.PutValue(id, *name, type, bytes); }));
    });
}

LONG RegDeleteValue(HKEY key, LPCWSTR valueName)
{
    return Guarded([&] {
        auto name = ValueName(valueName);
        if (!name)
            return name.error().code;
        return Report(
            Connection::Instance().OnKey(key, Access::Write, [&](KeyStore& store, KeyId id) -> ce::Expected<void> {
                auto deleted = store.DeleteValue(id, *name);
                if (!deleted)
                    return deleted.error();
                if (!*deleted)
                    return ce::Failure(ERROR_FILE_NOT_FOUND, {});
                return ce::Done();
            }));
    });
}

LONG RegDeleteKey(HKEY key, LPCWSTR subKey)
{
    return Guarded([&] {
        if (subKey == nullptr)
            return LONG{ERROR_INVALID_PARAMETER};
        auto path = SplitKeyPath(subKey);
        if (!path)
            return path.error().code;
        return Report(
            Connection::Instance().OnKey(key, Access::Write, [&](KeyStore& store, KeyId id) -> ce::Expected<void> {
                auto target = Walk(store, id, *path);
                if (!target)
                    return target.error();
                if (IsPredefinedKeyId(*target))
                    return ce::Failure(ERROR_ACCESS_DENIED, {});
                return store.DeleteTree(*target);
            }));
    });
}

LONG RegEnumKeyEx(HKEY key, DWORD index, LPWSTR name, LPDWORD nameCount, LPDWORD, LPWSTR keyClass, LPDWORD classCount,
                  PFILETIME lastWriteTime)
{
    return Guarded([&] {
        if (name == nullptr || nameCount == nullptr || (keyClass != nullptr && classCount == nullptr))
            return LONG{ERROR_INVALID_PARAMETER};
        auto subkey = Connection::Instance().NthSubkey(key, index);
        if (!subkey)
            return Report(subkey);
        // Comes before the other outputs, so a name buffer that is too small leaves the class and
        // the time unwritten.
        if (const LONG put = PutName(subkey->name, name, nameCount); put != ERROR_SUCCESS)
            return put;
        // Keys carry no class.
        if (keyClass != nullptr && *classCount > 0)
            keyClass[0] = u'\0';
        if (classCount != nullptr)
            *classCount = 0;
        if (lastWriteTime != nullptr) {
            // The cast keeps the low 32 bits and the shift brings down the rest:
            // 0x0000000200000001 gives low 1 and high 2.
            lastWriteTime->dwLowDateTime = static_cast<DWORD>(subkey->written);
            lastWriteTime->dwHighDateTime = static_cast<DWORD>(subkey->written >> 32);
        }
        return LONG{ERROR_SUCCESS};
    });
}

LONG RegEnumValue(HKEY key, DWORD index, LPWSTR valueName, LPDWORD valueNameCount, LPDWORD, LPDWORD type, LPBYTE data,
                  LPDWORD dataSize)
{
    return Guarded([&] {
        if (valueName == nullptr || valueNameCount == nullptr || (data != nullptr && dataSize == nullptr))
            return LONG{ERROR_INVALID_PARAMETER};
        auto value = Connection::Instance().NthValue(key, index);
        if (!value)
            return Report(value);
        // Tested ahead of PutData so that a short name buffer leaves the data and its size
        // untouched. It is the same test PutName makes, which is why the result of PutName can be
        // ignored further down.
        if (*valueNameCount <= value->name.size())
            return LONG{ERROR_MORE_DATA};
        // When the data does not fit, dataSize receives the needed size, but name, name count and
        // type stay as they were.
        if (const LONG put = PutData(value->data, data, dataSize); put != ERROR_SUCCESS)
            return put;
        PutName(value->name, valueName, valueNameCount);
        if (type != nullptr)
            *type = value->type;
        return LONG{ERROR_SUCCESS};
    });
}

LONG RegCloseKey(HKEY key)
{
    return Guarded([&] {
        // Predefined roots are not in the table of open handles, so closing one succeeds without
        // any effect and the root stays usable. Any other handle can be closed once; a second
        // close gives ERROR_INVALID_HANDLE.
        if (PredefinedKeyId(key))
            return LONG{ERROR_SUCCESS};
        return Connection::Instance().Close(key) ? LONG{ERROR_SUCCESS} : LONG{ERROR_INVALID_HANDLE};
    });
}
