// The preprocessor of resource scripts: comments, #include of "files"
// relative to the including file, #define and #undef of object-like names,
// #if/#ifdef/#ifndef/#elif/#else/#endif. Defined names are replaced in the
// token stream. In included .h and .c files only the directives count.
#pragma once

#include <filesystem>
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

} // namespace cerc
