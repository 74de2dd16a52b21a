#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "winuser.h"

namespace ce::windows {

// A name in a template: text, or an ordinal when ordinal is non-zero.
struct TemplateName {
    std::u16string text;
    WORD ordinal = 0;
};

struct DialogItem {
    DWORD style = 0;
    DWORD exStyle = 0;
    short x = 0, y = 0, cx = 0, cy = 0;
    WORD id = 0;
    TemplateName windowClass;
    TemplateName title;
    std::vector<BYTE> creationData;
};

struct DialogTemplateData {
    DWORD style = 0;
    DWORD exStyle = 0;
    short x = 0, y = 0, cx = 0, cy = 0;
    TemplateName menu;
    TemplateName windowClass;
    std::u16string title;
    WORD pointSize = 0;
    std::u16string faceName;
    std::vector<DialogItem> items;
};

// Reads a classic dialog template (DLGTEMPLATE and its items), never past
// size bytes. Nothing for a malformed or extended template.
std::optional<DialogTemplateData> ParseDialogTemplate(const BYTE* data, std::size_t size);

// The class name of a predefined control atom (0x0080 Button ... 0x0085
// ComboBox), or of a name given as text.
std::u16string ControlClassName(const TemplateName& name);

} // namespace ce::windows
