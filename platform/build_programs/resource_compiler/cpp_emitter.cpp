#include "cpp_emitter.h"

#include <cstdio>
#include <sstream>

namespace cerc {
namespace {

std::string Hex(unsigned value, int digits)
{
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "0x%0*X", digits, value);
    return buffer;
}

void EmitText(std::ostringstream& out, const std::string& symbol, const std::u16string& text)
{
    out << "const char16_t " << symbol << "[] = {";
    for (char16_t c : text)
        out << Hex(c, 4) << ", ";
    out << "0};\n";
}

// The initialiser of a ce::resources::Id; text names get their own array.
std::string Id(std::ostringstream& out, const NameOrOrdinal& id, const std::string& symbol)
{
    if (id.isOrdinal)
        return "{" + std::to_string(id.ordinal) + ", nullptr}";
    EmitText(out, symbol, id.text);
    return "{0, " + symbol + "}";
}

} // namespace

std::string EmitCpp(const std::vector<Resource>& resources, const std::string& scriptName)
{
    std::ostringstream out;
    out << "// Resources compiled from " << scriptName << " by cerc. Generated: do not edit.\n"
        << "#include <iterator>\n\n#include \"resource_directory.h\"\n\nnamespace {\n\n";
    std::vector<std::string> entries;
    for (std::size_t i = 0; i < resources.size(); ++i) {
        const Resource& resource = resources[i];
        const std::string index = std::to_string(i);
        // Templates are read in place, so their start is DWORD-aligned.
        out << "alignas(8) const unsigned char data" << index << "[] = {";
        for (std::size_t b = 0; b < resource.bytes.size(); ++b)
            out << (b % 16 == 0 ? "\n    " : " ") << Hex(resource.bytes[b], 2) << ",";
        if (resource.bytes.empty())
            out << "0";
        out << "\n};\n";
        const std::string type = Id(out, resource.type, "type" + index);
        const std::string name = Id(out, resource.name, "name" + index);
        entries.push_back("{" + type + ", " + name + ", 0, data" + index + ", " +
                          std::to_string(resource.bytes.size()) + "}");
    }
    if (entries.empty()) {
        out << "\nconstexpr ce::resources::Directory directory{nullptr, 0};\n";
    } else {
        out << "\nconst ce::resources::Entry entries[] = {\n";
        for (const std::string& entry : entries)
            out << "    " << entry << ",\n";
        out << "};\n\nconst ce::resources::Directory directory{entries, std::size(entries)};\n";
    }
    out << "const ce::resources::Registration registration{directory};\n\n} // namespace\n";
    return out.str();
}

} // namespace cerc
