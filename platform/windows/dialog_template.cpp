/*
 * Turns the bytes of a classic dialog template into a DialogTemplateData, and maps a control's
 * class name or ordinal to text. A Reader holds one offset that moves forward through the buffer,
 * so the fields must be read in the order they lie in it. A read checks the bounds and answers
 * false when too little is left, and the parse then gives up with nothing rather than a partial
 * dialog.
 */
#include "windows/dialog_template.h"

#include <cstring>

namespace ce::windows {

namespace {

// After a failed read the offset may stand partway into a value (Dword can take its low word and
// fail on the high one), so a caller gives up and doesn't retry.
class Reader {
public:
    Reader(const BYTE* data, std::size_t size) : data_(data), size_(size) {}

    bool Word(WORD& value)
    {
        if (offset_ + 2 > size_)
            return false;
        // Low byte first: the bytes 0x34 0x12 give 0x1234, whatever the host's byte order.
        value = static_cast<WORD>(data_[offset_] | (data_[offset_ + 1] << 8));
        offset_ += 2;
        return true;
    }
    bool Dword(DWORD& value)
    {
        WORD low, high;
        if (!Word(low) || !Word(high))
            return false;
        value = low | (static_cast<DWORD>(high) << 16);
        return true;
    }
    bool Short(short& value)
    {
        WORD raw;
        if (!Word(raw))
            return false;
        value = static_cast<short>(raw);
        return true;
    }
    bool Text(std::u16string& text)
    {
        text.clear();
        for (WORD unit; Word(unit);) {
            if (unit == 0)
                return true;
            text += static_cast<char16_t>(unit);
        }
        return false;
    }
    // sz_Or_Ord: 0x0000 for none, 0xFFFF and an ordinal, or text.
    bool Name(TemplateName& name)
    {
        WORD first;
        if (!Word(first))
            return false;
        if (first == 0xFFFF)
            return Word(name.ordinal);
        if (first == 0)
            return true;
        name.text = static_cast<char16_t>(first);
        std::u16string rest;
        if (!Text(rest))
            return false;
        name.text += rest;
        return true;
    }
    bool Bytes(std::size_t count, std::vector<BYTE>& out)
    {
        if (offset_ + count > size_)
            return false;
        out.assign(data_ + offset_, data_ + offset_ + count);
        offset_ += count;
        return true;
    }
    // Counts from the start of the data: 5 becomes 8 and 8 stays. The result may pass size_, and
    // the next read then fails.
    void AlignDword() { offset_ = (offset_ + 3) & ~std::size_t{3}; }

private:
    const BYTE* data_;
    std::size_t size_;
    std::size_t offset_ = 0;
};

} // namespace

std::optional<DialogTemplateData> ParseDialogTemplate(const BYTE* data, std::size_t size)
{
    if (data == nullptr)
        return std::nullopt;
    Reader in(data, size);
    DialogTemplateData dialog;
    WORD count = 0;
    if (!in.Dword(dialog.style) || (dialog.style >> 16) == 0xFFFF) // an extended template starts 1, 0xFFFF
        return std::nullopt;
    if (!in.Dword(dialog.exStyle) || !in.Word(count) || !in.Short(dialog.x) || !in.Short(dialog.y) ||
        !in.Short(dialog.cx) || !in.Short(dialog.cy) || !in.Name(dialog.menu) || !in.Name(dialog.windowClass))
        return std::nullopt;
    if (!in.Text(dialog.title))
        return std::nullopt;
    // The font fields are in the data only with DS_SETFONT; reading them without it would take the
    // first item's bytes.
    if (dialog.style & DS_SETFONT)
        if (!in.Word(dialog.pointSize) || !in.Text(dialog.faceName))
            return std::nullopt;
    for (WORD i = 0; i < count; ++i) {
        // Items start on a 4-byte boundary, the first one too, while the strings before them may
        // end off it.
        in.AlignDword();
        DialogItem item;
        WORD extra = 0;
        if (!in.Dword(item.style) || !in.Dword(item.exStyle) || !in.Short(item.x) || !in.Short(item.y) ||
            !in.Short(item.cx) || !in.Short(item.cy) || !in.Word(item.id) || !in.Name(item.windowClass) ||
            !in.Name(item.title) || !in.Word(extra))
            return std::nullopt;
        if (extra > 0 && !in.Bytes(extra, item.creationData))
            return std::nullopt;
        dialog.items.push_back(std::move(item));
    }
    return dialog;
}

// An ordinal outside the table gives an empty string.
std::u16string ControlClassName(const TemplateName& name)
{
    switch (name.ordinal) {
    case 0x0080:
        return u"Button";
    case 0x0081:
        return u"Edit";
    case 0x0082:
        return u"Static";
    case 0x0083:
        return u"ListBox";
    case 0x0084:
        return u"ScrollBar";
    case 0x0085:
        return u"ComboBox";
    case 0:
        return name.text;
    }
    return {};
}

} // namespace ce::windows
