/*
 * Parses a menu template into a tree of TemplateItem, or into nothing if the bytes run out early.
 * ReadMenuTemplate checks the header, then ReadLevel reads one level and calls itself for each
 * pop-up. They share one Reader, whose position only moves forward, so the order of reads must
 * match the order of the data.
 */
#include "menus/menu_template.h"

#include <cstring>

#include "winuser_menus.h"

namespace ce::menus {

namespace {

// Deeper nesting than this is taken as a damaged template.
constexpr int kMaxDepth = 16;

class Reader {
public:
    explicit Reader(std::span<const std::byte> bytes) : bytes_(bytes) {}

    std::optional<WORD> Word()
    {
        // The position never passes the end, so this subtraction cannot wrap.
        if (bytes_.size() - at_ < 2)
            return std::nullopt;
        WORD value;
        // Copied rather than read through a pointer, as the bytes may not be aligned for a WORD.
        std::memcpy(&value, bytes_.data() + at_, 2);
        at_ += 2;
        return value;
    }

    std::optional<std::u16string> Text()
    {
        std::u16string text;
        for (;;) {
            auto unit = Word();
            if (!unit)
                return std::nullopt;
            if (*unit == 0)
                return text;
            text.push_back(static_cast<char16_t>(*unit));
        }
    }

    bool Skip(std::size_t count)
    {
        if (bytes_.size() - at_ < count)
            return false;
        at_ += count;
        return true;
    }

private:
    std::span<const std::byte> bytes_;
    std::size_t at_ = 0;
};

bool ReadLevel(Reader& in, int depth, std::vector<TemplateItem>& items)
{
    // Bounds the recursion, which the data would otherwise control.
    if (depth > kMaxDepth)
        return false;
    for (;;) {
        TemplateItem item;
        auto flags = in.Word();
        if (!flags)
            return false;
        item.flags = *flags;
        if (!(item.flags & MF_POPUP)) {
            auto id = in.Word();
            if (!id)
                return false;
            item.id = *id;
        }
        auto text = in.Text();
        if (!text)
            return false;
        item.text = std::move(*text);
        // Children follow their pop-up directly, so they are read before its own MF_END is acted
        // on. Flags 0x0090 with text "A", then flags 0x0080, id 7 and text "B", give A holding B,
        // and both levels end.
        if ((item.flags & MF_POPUP) && !ReadLevel(in, depth + 1, item.children))
            return false;
        bool last = (item.flags & MF_END) != 0;
        items.push_back(std::move(item));
        if (last)
            return true;
    }
}

} // namespace

std::optional<std::vector<TemplateItem>> ReadMenuTemplate(std::span<const std::byte> bytes)
{
    Reader in(bytes);
    auto version = in.Word();
    auto offset = in.Word();
    // The offset counts from the end of these two words. Bytes after the last top-level item are
    // ignored.
    if (!version || !offset || *version != 0 || !in.Skip(*offset))
        return std::nullopt;
    std::vector<TemplateItem> items;
    if (!ReadLevel(in, 0, items))
        return std::nullopt;
    return items;
}

} // namespace ce::menus
