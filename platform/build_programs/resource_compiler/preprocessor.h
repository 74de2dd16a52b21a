// The preprocessor of resource scripts: comments, #include of "files"
// relative to the including file, #define and #undef of object-like names,
// #if/#ifdef/#ifndef/#elif/#else/#endif. Defined names are replaced in the
// token stream. In included .h and .c files only the directives count.
#pragma once

#include <filesystem>
#include <string_view>
#include <vector>

#include "token.h"

namespace cerc {

struct Preprocessed {
    std::vector<Token> tokens;
    // Every file read, the script first, for the build's dependencies.
    std::vector<std::filesystem::path> files;
};

// Throws CompileError on the first error.
Preprocessed Preprocess(const std::filesystem::path& script);

// The same for a script's text in memory; the files it includes are looked
// up beside scriptPath, which also names it in errors.
Preprocessed PreprocessText(std::string_view text, const std::filesystem::path& scriptPath);

} // namespace cerc
