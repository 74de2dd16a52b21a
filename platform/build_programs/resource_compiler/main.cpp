// cerc: compiles a resource script into a C++ source file for the module.
//   cerc SCRIPT.rc -o OUTPUT.cpp [-d DEPFILE]
// Errors go to standard error as "file:line: message" with exit status 1.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <system_error>

#include "compile.h"
#include "cpp_emitter.h"

namespace {

// Make's dependency syntax: spaces in names are escaped.
std::string MakeEscaped(const std::string& path)
{
    std::string out;
    for (char c : path) {
        if (c == ' ' || c == '#')
            out.push_back('\\');
        if (c == '$')
            out.push_back('$');
        out.push_back(c);
    }
    return out;
}

// Written beside the target and renamed over it, so that a failed run never
// leaves half a file that the build takes as up to date.
bool WriteFile(const std::filesystem::path& path, const std::string& text)
{
    const std::filesystem::path temporary = path.string() + ".tmp";
    {
        std::ofstream stream(temporary, std::ios::binary | std::ios::trunc);
        if (!stream || !(stream << text) || !stream.flush())
            return false;
    }
    std::error_code error;
    std::filesystem::rename(temporary, path, error);
    return !error;
}

int Usage()
{
    std::cerr << "usage: cerc SCRIPT.rc -o OUTPUT.cpp [-d DEPFILE]\n";
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    std::filesystem::path script, output, depfile;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if ((argument == "-o" || argument == "-d") && i + 1 < argc)
            (argument == "-o" ? output : depfile) = argv[++i];
        else if (!argument.empty() && argument[0] != '-' && script.empty())
            script = argument;
        else
            return Usage();
    }
    if (script.empty() || output.empty())
        return Usage();

    auto result = cerc::Compile(script);
    if (const auto* diagnostic = std::get_if<cerc::Diagnostic>(&result)) {
        std::cerr << diagnostic->Text() << "\n";
        return 1;
    }
    const auto& compiled = std::get<cerc::Compiled>(result);
    if (!WriteFile(output, cerc::EmitCpp(compiled.resources, script.filename().string()))) {
        std::cerr << output.string() << ":0: cannot write the output\n";
        return 1;
    }
    if (!depfile.empty()) {
        std::string rule = MakeEscaped(std::filesystem::absolute(output).string()) + ":";
        for (const auto& file : compiled.files)
            rule += " \\\n  " + MakeEscaped(std::filesystem::absolute(file).lexically_normal().string());
        if (!WriteFile(depfile, rule + "\n")) {
            std::cerr << depfile.string() << ":0: cannot write the dependency file\n";
            return 1;
        }
    }
    return 0;
}
