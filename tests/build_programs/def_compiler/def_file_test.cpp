// The .def reader behind the libraries' export tables.
#include <gtest/gtest.h>

#include <string>

#include "def_file.h"

namespace {

// "name=symbol@ordinal" per export, N for NONAME; or "error <line>".
std::string Summary(std::string_view text)
{
    // The result is a variant of a parsed file or a DefError. For an error just its line goes into
    // the summary, so the wording of the message can change without breaking a case.
    const auto parsed = cedef::ParseDefFile(text);
    if (const auto* error = std::get_if<cedef::DefError>(&parsed))
        return "error " + std::to_string(error->line);
    std::string summary;
    for (const cedef::DefExport& entry : std::get<cedef::DefFile>(parsed).exports) {
        // The space goes before every entry but the first, so a file without exports gives "" and
        // no summary ends in a space.
        summary += summary.empty() ? "" : " ";
        summary += entry.name + "=" + entry.symbol;
        // Ordinal 0 stands for an export without one. The parser refuses "@0", so the two cannot
        // be mixed up.
        if (entry.ordinal != 0)
            summary += "@" + std::to_string(entry.ordinal);
        if (entry.noName)
            summary += "N";
    }
    return summary;
}

TEST(DefFile, ReadsTheExportsOrNamesTheFirstBadLine)
{
    struct Case {
        const char* text;
        const char* summary;
    };
    // An export without "=" takes its own name as symbol, hence "C=C". A repeated name or ordinal
    // is reported on the line of the second use.
    const Case cases[] = {
        {"LIBRARY x\nEXPORTS\n  A @240 NONAME\n  B @ 7\n  C\n  D=E @3 PRIVATE ; a note\n", "A=A@240N B=B@7 C=C D=E@3"},
        {"; nothing but a note\nLIBRARY\n", ""},
        {"EXPORTS A @65535\n", "A=A@65535"},
        {"LIBRARY x\nA @1\n", "error 2"},
        {"VERSION 1.0\n", "error 1"},
        {"EXPORTS\nA @1\nB @1\n", "error 3"},
        {"EXPORTS\nA\nA @2\n", "error 3"},
        {"EXPORTS\nA @0\n", "error 2"},
        {"EXPORTS\nA @65536\n", "error 2"},
        {"EXPORTS\nA @1x\n", "error 2"},
        {"EXPORTS\nA NONAME\n", "error 2"},
        {"EXPORTS\nA @1 DATA\n", "error 2"},
        {"EXPORTS\nA=other.B\n", "error 2"},
        {"EXPORTS\n1A\n", "error 2"},
        {"EXPORTS\nA @1 @2\n", "error 2"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Summary(c.text), c.summary) << c.text;
}

} // namespace
