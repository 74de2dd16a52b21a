/*
 * Preprocesses and parses one script; the parser appends the resource files it meets to the same
 * list, and a CompileError from either step becomes the returned Diagnostic.
 */
#include "compile.h"

#include "parser.h"
#include "preprocessor.h"

namespace cerc {

std::variant<Compiled, Diagnostic> Compile(const std::filesystem::path& script)
{
    try {
        Preprocessed preprocessed = Preprocess(script);
        Compiled compiled;
        compiled.files = std::move(preprocessed.files);
        compiled.resources = Parser(preprocessed.tokens, compiled.files).Run();
        return compiled;
    } catch (const CompileError& error) {
        return error.diagnostic();
    }
}

} // namespace cerc
