/*
 * Both entry points pass a preprocessing step to Run, which hands its tokens and file list to the
 * parser and turns a CompileError thrown by either stage into a returned Diagnostic.
 */
#include "compile.h"

#include "parser.h"
#include "preprocessor.h"

namespace cerc {
namespace {

template <class Preprocess>
std::variant<Compiled, Diagnostic> Run(Preprocess preprocess)
{
    try {
        Preprocessed preprocessed = preprocess();
        Compiled compiled;
        compiled.files = std::move(preprocessed.files);
        // The file list has to be moved into compiled first, because the parser is given that
        // copy.
        compiled.resources = Parser(preprocessed.tokens, compiled.files).Run();
        return compiled;
    } catch (const CompileError& error) {
        return error.diagnostic();
    }
}

} // namespace

std::variant<Compiled, Diagnostic> Compile(const std::filesystem::path& script)
{
    return Run([&] { return Preprocess(script); });
}

std::variant<Compiled, Diagnostic> CompileText(std::string_view text, const std::filesystem::path& scriptPath)
{
    return Run([&] { return PreprocessText(text, scriptPath); });
}

} // namespace cerc
