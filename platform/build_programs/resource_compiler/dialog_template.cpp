/*
 * Lays out a DialogTemplate as the bytes of a classic dialog template: a fixed header,
 * variable-length fields, then one item per control. The order of the writes is the format itself,
 * so none can be moved.
 */
#include "dialog_template.h"

#include "byte_writer.h"

namespace cerc {

std::vector<std::uint8_t> EncodeDialog(const DialogTemplate& dialog)
{
    ByteWriter out;
    out.Dword(dialog.style);
    out.Dword(dialog.exStyle);
    // Parser::Dialog rejects more than 0xFFFF controls, so the count fits.
    out.Word(static_cast<std::uint16_t>(dialog.controls.size()));
    for (std::int16_t value : {dialog.x, dialog.y, dialog.cx, dialog.cy})
        out.Word(static_cast<std::uint16_t>(value));
    out.NameOrOrdinalField(dialog.menu);
    out.NameOrOrdinalField(dialog.className);
    out.Text(dialog.caption);
    if (dialog.style & dsSetFont) {
        out.Word(dialog.pointSize);
        out.Text(dialog.face);
    }
    for (const DialogControl& control : dialog.controls) {
        // Each item starts on a 4-byte boundary, since the texts before it can end on any even
        // offset.
        out.AlignDword();
        out.Dword(control.style);
        out.Dword(control.exStyle);
        for (std::int16_t value : {control.x, control.y, control.cx, control.cy})
            out.Word(static_cast<std::uint16_t>(value));
        out.Word(control.id);
        out.NameOrOrdinalField(control.className);
        out.NameOrOrdinalField(control.text);
        out.Word(0); // no creation data
    }
    return out.Take();
}

} // namespace cerc
