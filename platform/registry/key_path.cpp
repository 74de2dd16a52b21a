#include "registry/key_path.h"

#include <algorithm>
#include <string_view>

#include "base/text_convert.h"

namespace ce::registry {

namespace {

Expected<Name> MakeName(std::u16string_view text)
{
    if (text.size() > kMaxNameLength)
        return Failure(ERROR_INVALID_PARAMETER, {});
    std::string written = ToUtf8(text);
    // Lone surrogates would not survive storage as text.
    if (ToUtf16(written) != text)
        return Failure(ERROR_INVALID_PARAMETER, {});
    return Name{std::move(written), ToUtf8(FoldCase(text))};
}

std::u16string_view View(LPCWSTR text)
{
    return text ? std::u16string_view(text) : std::u16string_view();
}

} // namespace

Expected<std::vector<Name>> SplitKeyPath(LPCWSTR path)
{
    const std::u16string_view text = View(path);
    std::vector<Name> names;
    if (text.empty())
        return names;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = std::min(text.find(u'\\', start), text.size());
        if (end == start)
            return Failure(ERROR_BAD_PATHNAME, {});
        auto name = MakeName(text.substr(start, end - start));
        if (!name)
            return name.error();
        names.push_back(std::move(*name));
        if (end == text.size())
            return names;
        start = end + 1;
    }
}

Expected<Name> ValueName(LPCWSTR name)
{
    return MakeName(View(name));
}

} // namespace ce::registry
