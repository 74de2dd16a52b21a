/*
 * Builds a dialog template as a growing array of bytes. The constructor writes the header, each
 * Control call appends one item and raises the item count in the header, and Get exposes the bytes
 * as a template.
 */
#pragma once

#include <string>
#include <vector>

#include <windows.h>

// Writes classic dialog templates in memory, the layout the resource
// compiler emits, for tests that need a dialog without a resource file.
class TemplateWriter {
public:
    TemplateWriter(DWORD style, short x, short y, short cx, short cy, std::u16string title,
                   std::u16string face = u"MS Sans Serif", WORD points = 8)
    {
        // DS_SETFONT announces the point size and face name that follow the title; without it a
        // reader would not expect them.
        Dword(style | DS_SETFONT);
        Dword(0);
        countAt_ = bytes_.size();
        // Holds the place of the item count, which Control fills in.
        Word(0);
        Short(x), Short(y), Short(cx), Short(cy);
        Word(0); // no menu
        Word(0); // the dialog class
        Text(title);
        Word(points);
        Text(face);
    }

    TemplateWriter& Control(WORD id, std::u16string className, std::u16string text, DWORD style, short x, short y,
                            short cx, short cy)
    {
        // Each item starts on a four-byte boundary: after 30 bytes, two zeros bring it to 32.
        while (bytes_.size() % 4)
            bytes_.push_back(0);
        Dword(style);
        Dword(0);
        Short(x), Short(y), Short(cx), Short(cy);
        Word(id);
        Text(className);
        Text(text);
        Word(0);
        ++count_;
        bytes_[countAt_] = static_cast<BYTE>(count_);
        return *this;
    }

    // Points into the writer's own buffer, so it is valid only while the writer lives and until
    // the next Control call, which may move the bytes.
    LPCDLGTEMPLATE Get() const { return reinterpret_cast<LPCDLGTEMPLATE>(bytes_.data()); }

private:
    void Word(WORD value)
    {
        bytes_.push_back(static_cast<BYTE>(value));
        bytes_.push_back(static_cast<BYTE>(value >> 8));
    }
    void Short(short value) { Word(static_cast<WORD>(value)); }
    void Dword(DWORD value)
    {
        // Low word first, as Word puts the low byte first, giving little-endian order.
        Word(static_cast<WORD>(value));
        Word(static_cast<WORD>(value >> 16));
    }
    void Text(const std::u16string& text)
    {
        for (char16_t c : text)
            Word(c);
        Word(0);
    }

    std::vector<BYTE> bytes_;
    std::size_t countAt_ = 0;
    int count_ = 0;
};
