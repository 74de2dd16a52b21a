// A compile error: where it was found and what is wrong.
#pragma once

#include <stdexcept>
#include <string>

#include "token.h"

namespace cerc {

struct Diagnostic {
    std::string file;
    int line = 0;
    std::string message;

    std::string Text() const { return file + ":" + std::to_string(line) + ": " + message; }
};

// Thrown inside the compiler only: the first error ends the compilation, and
// Compile() turns it back into a Diagnostic value.
class CompileError : public std::runtime_error {
public:
    CompileError(const Location& where, const std::string& message)
        : std::runtime_error(message), diagnostic_{where.file ? *where.file : std::string{}, where.line, message}
    {}

    const Diagnostic& diagnostic() const { return diagnostic_; }

private:
    Diagnostic diagnostic_;
};

[[noreturn]] inline void Fail(const Location& where, const std::string& message)
{
    throw CompileError(where, message);
}

} // namespace cerc
