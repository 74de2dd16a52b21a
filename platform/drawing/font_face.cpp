/*
 * Opens scalable font files through FreeType and ties each face to its library by shared
 * ownership.
 */
#include "drawing/font_face.h"

namespace ce::gdi {

FreeTypeLibrary::FreeTypeLibrary()
{
    if (FT_Init_FreeType(&library_) != 0)
        library_ = nullptr;
}

FreeTypeLibrary::~FreeTypeLibrary()
{
    if (library_)
        FT_Done_FreeType(library_);
}

std::shared_ptr<FontFace> FontFace::Open(std::shared_ptr<FreeTypeLibrary> library, const std::string& file, int index)
{
    if (!library || !library->Get())
        return nullptr;
    FT_Face face = nullptr;
    if (FT_New_Face(library->Get(), file.c_str(), index, &face) != 0)
        return nullptr;
    // Bitmap-only faces are refused; no FontFace owns the handle yet, so it is closed here.
    if (!FT_IS_SCALABLE(face)) {
        FT_Done_Face(face);
        return nullptr;
    }
    return std::make_shared<FontFace>(Key{}, std::move(library), face);
}

FontFace::FontFace(Key, std::shared_ptr<FreeTypeLibrary> library, FT_Face face)
    : library_(std::move(library)), face_(face)
{}

FontFace::~FontFace()
{
    // Members are destroyed after this body, so the library outlives the face.
    FT_Done_Face(face_);
}

} // namespace ce::gdi
