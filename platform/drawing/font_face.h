// FreeType's library and an opened face, owned for as long as any sized font
// of the face lives.
#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H

#include <memory>
#include <mutex>
#include <string>

namespace ce::gdi {

class FreeTypeLibrary {
public:
    // Null library when FreeType cannot start; Get() then gives null.
    FreeTypeLibrary();
    ~FreeTypeLibrary();
    FreeTypeLibrary(const FreeTypeLibrary&) = delete;
    FreeTypeLibrary& operator=(const FreeTypeLibrary&) = delete;

    FT_Library Get() const { return library_; }

private:
    FT_Library library_ = nullptr;
};

class FontFace {
public:
    // Nothing when the file cannot be opened as a face.
    static std::shared_ptr<FontFace> Open(std::shared_ptr<FreeTypeLibrary> library, const std::string& file, int index);
    // Only Open makes faces; the key keeps the constructor usable by make_shared.
    class Key {
        friend class FontFace;
        Key() = default;
    };
    FontFace(Key, std::shared_ptr<FreeTypeLibrary> library, FT_Face face);
    ~FontFace();
    FontFace(const FontFace&) = delete;
    FontFace& operator=(const FontFace&) = delete;

    FT_Face Get() const { return face_; }
    // FreeType faces are not thread-safe; every use of one holds this.
    std::mutex& Lock() const { return mutex_; }

private:
    std::shared_ptr<FreeTypeLibrary> library_;
    FT_Face face_;
    mutable std::mutex mutex_;
};

} // namespace ce::gdi
