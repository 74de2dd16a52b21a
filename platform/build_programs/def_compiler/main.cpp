// cedef: turns a library's .def file into the C++ source of its export table.
//
//   cedef <file.def> -o <output.cpp>
//
// The generated source declares every exported function as extern "C" with
// the generic signature void() and takes its address; the library defines
// each one extern "C" under that name, with its real signature.
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "def_file.h"

namespace {

std::string Source(const cedef::DefFile& file, const std::string& defName)
{
    std::ostringstream out;
    out << "// The export table of " << (file.library.empty() ? defName : file.library) << ", generated from "
        << defName << " by cedef.\n"
        << "#include <iterator>\n\n#include \"export_table.h\"\n\n";
    for (const cedef::DefExport& entry : file.exports)
        out << "extern \"C\" void " << entry.symbol << "();\n";
    out << "\nnamespace {\n\n";
    if (file.exports.empty()) {
        out << "const ce::processes::ExportTable table{nullptr, 0};\n";
    } else {
        out << "const ce::processes::Export entries[] = {\n";
        for (const cedef::DefExport& entry : file.exports) {
            const std::string name = entry.noName ? "nullptr" : "\"" + entry.name + "\"";
            out << "    {" << name << ", " << entry.ordinal << ", &" << entry.symbol << "},\n";
        }
        out << "};\nconst ce::processes::ExportTable table{entries, std::size(entries)};\n";
    }
    out << "const ce::processes::ExportRegistration registration(table);\n\n} // namespace\n";
    return out.str();
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4 || std::string(argv[2]) != "-o") {
        std::cerr << "usage: cedef <file.def> -o <output.cpp>\n";
        return 2;
    }
    const std::string defPath = argv[1];
    std::ifstream in(defPath);
    if (!in) {
        std::cerr << defPath << ": cannot read\n";
        return 1;
    }
    std::ostringstream text;
    text << in.rdbuf();
    const auto parsed = cedef::ParseDefFile(text.str());
    if (const auto* error = std::get_if<cedef::DefError>(&parsed)) {
        std::cerr << defPath << ":" << error->line << ": " << error->message << "\n";
        return 1;
    }
    const std::string name = defPath.substr(defPath.find_last_of('/') + 1);
    std::ofstream out(argv[3]);
    out << Source(std::get<cedef::DefFile>(parsed), name);
    if (!out.flush()) {
        std::cerr << argv[3] << ": cannot write\n";
        return 1;
    }
    return 0;
}
