// The resource compiler on a script held in memory. A script either compiles
// into templates that the platform reads back as written, or fails with an
// error that names a file and a line.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <variant>

#include "compile.h"
#include "cpp_emitter.h"
#include "template_round_trip.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // A folder that does not exist, so that the files a script names by a
    // relative name are never found.
    constexpr const char* script = "/nonexistent/fuzz/script.rc";
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    auto result = cerc::CompileText(text, script);
    if (const auto* diagnostic = std::get_if<cerc::Diagnostic>(&result)) {
        if (diagnostic->file.empty() || diagnostic->line < 1 || diagnostic->message.empty()) {
            std::fprintf(stderr, "an error without a place: %s\n", diagnostic->Text().c_str());
            std::abort();
        }
        return 0;
    }
    const auto& compiled = std::get<cerc::Compiled>(result);
    for (const auto& resource : compiled.resources) {
        if (const auto mismatch = round_trip::Mismatch(resource)) {
            std::fprintf(stderr, "line %d: %s\n", resource.where.line, mismatch->c_str());
            std::abort();
        }
    }
    if (cerc::EmitCpp(compiled.resources, "script.rc").empty())
        std::abort();
    return 0;
}
