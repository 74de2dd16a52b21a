// The compiler on bad scripts: "file:line: message" and a failing exit status.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// One faulty script and the error expected for it. otherName and otherText are both null when the
// script needs no second file.
struct BadScript {
    const char* label;
    const char* script;
    // A second file beside the script: "name", then its text.
    const char* otherName;
    const char* otherText;
    const char* file; // where the error is reported
    int line;
    // Only a part of the message, searched for anywhere in the output.
    const char* message;
};

const BadScript badScripts[] = {
    {"undefined name", "1 DIALOG 0, 0, 10, 10\nSTYLE WS_POPUP | WS_NOSUCH\nBEGIN\nEND\n", nullptr, nullptr,
     "bad.rc", 2, "undefined name 'WS_NOSUCH'"},
    {"unterminated string", "STRINGTABLE\nBEGIN\n  1, \"open\nEND\n", nullptr, nullptr, "bad.rc", 3,
     "unterminated string"},
    {"missing end of dialog", "1 DIALOG 0, 0, 10, 10\nBEGIN\n  LTEXT \"a\", 1, 0, 0, 1, 1\n", nullptr, nullptr,
     "bad.rc", 3, "missing END of dialog"},
    {"missing include", "// ids\n#include \"absent.h\"\n", nullptr, nullptr, "bad.rc", 2, "cannot open"},
    {"error in an included file", "#include \"ids.h\"\n", "ids.h", "#define A 1\n#define B \"open\n", "ids.h", 2,
     "unterminated string"},
    {"else without if", "\n\n#else\n", nullptr, nullptr, "bad.rc", 3, "#else without #if"},
    {"if without endif", "#ifdef X\n1 RCDATA { 1 }\n", nullptr, nullptr, "bad.rc", 1, "#if without #endif"},
    {"string defined twice", "STRINGTABLE\nBEGIN\n  7, \"a\"\n  7, \"b\"\nEND\n", nullptr, nullptr, "bad.rc", 4,
     "defined twice"},
    {"not an icon", "\n101 ICON \"junk.ico\"\n", "junk.ico", "not an icon at all", "bad.rc", 2,
     "is not an icon file"},
    {"missing bitmap", "117 BITMAP \"absent.bmp\"\n", nullptr, nullptr, "bad.rc", 1, "cannot open"},
    {"word too large", "1 RCDATA\nBEGIN\n  1, 70000\nEND\n", nullptr, nullptr, "bad.rc", 3, "L suffix"},
    {"item outside a menu", "1 MENU\nBEGIN\n  LTEXT \"x\", 1\nEND\n", nullptr, nullptr, "bad.rc", 3,
     "expected MENUITEM or POPUP"},
    {"unknown control", "1 DIALOG 0, 0, 1, 1\nBEGIN\n  SLIDER 1, 2\nEND\n", nullptr, nullptr, "bad.rc", 3,
     "expected a control statement"},
    {"unsupported resource", "1 ACCELERATORS\nBEGIN\nEND\n", nullptr, nullptr, "bad.rc", 1, "not supported"},
    {"id out of range", "1 MENU\nBEGIN\n  MENUITEM \"a\", 0x12345\nEND\n", nullptr, nullptr, "bad.rc", 3,
     "does not fit in 16 bits"},
};

// GoogleTest finds this by argument-dependent lookup and prints the label for a failing case
// instead of the raw bytes of the struct.
void PrintTo(const BadScript& c, std::ostream* out)
{
    *out << c.label;
}

// Owns a new folder and removes it with its contents at the end of the scope. path() is empty if
// the folder could not be made, so a test can check for that.
class TempFolder {
public:
    TempFolder()
    {
        // mkdtemp replaces the six X characters in place, so it needs a writable string, and path_
        // is taken only after it succeeds.
        std::string pattern = (fs::temp_directory_path() / "cerc-test-XXXXXX").string();
        if (mkdtemp(pattern.data()) != nullptr)
            path_ = pattern;
    }
    ~TempFolder()
    {
        // The overload with an error code is used because an exception must not leave a
        // destructor.
        std::error_code ignored;
        if (!path_.empty())
            fs::remove_all(path_, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

void Write(const fs::path& path, const char* text)
{
    // The temporary stream is closed at the end of this statement, so the text is on file before
    // the compiler starts. Binary mode keeps the line ends as written.
    std::ofstream(path, std::ios::binary) << text;
}

// status is the exit code, or -1 if the compiler could not be started or did not exit normally.
struct CompilerRun {
    int status;
    std::string output;
};

CompilerRun RunCompiler(const fs::path& script, const fs::path& output)
{
    // The single quotes let paths contain spaces, though not single quotes. 2>&1 joins error
    // output to the pipe, which otherwise carries standard output alone.
    const std::string command =
        "'" + std::string(CERC_PATH) + "' '" + script.string() + "' -o '" + output.string() + "' 2>&1";
    CompilerRun run{-1, {}};
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return run;
    std::array<char, 256> chunk;
    // Reads until end of file before pclose, so a long output cannot leave the compiler blocked on
    // a full pipe.
    while (std::fgets(chunk.data(), chunk.size(), pipe) != nullptr)
        run.output += chunk.data();
    const int status = pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

class CompilerError : public testing::TestWithParam<BadScript> {};

TEST_P(CompilerError, NamesFileAndLineAndFails)
{
    const BadScript& c = GetParam();
    TempFolder folder;
    ASSERT_FALSE(folder.path().empty());
    Write(folder.path() / "bad.rc", c.script);
    if (c.otherName != nullptr)
        Write(folder.path() / c.otherName, c.otherText);

    const CompilerRun run = RunCompiler(folder.path() / "bad.rc", folder.path() / "out.cpp");
    EXPECT_EQ(run.status, 1) << run.output;
    const std::string where = (folder.path() / c.file).string() + ":" + std::to_string(c.line) + ": ";
    // rfind with position 0 can match only at the very start, so the location must open the
    // output, with nothing printed ahead of it.
    EXPECT_EQ(run.output.rfind(where, 0), 0u) << run.output;
    EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
    // A failed run must not leave an output file that a build could take for a good one.
    EXPECT_FALSE(fs::exists(folder.path() / "out.cpp"));
}

INSTANTIATE_TEST_SUITE_P(BadScripts, CompilerError, testing::ValuesIn(badScripts), [](const auto& info) {
    std::string name = info.param.label;
    // Test names may hold only letters, digits and underscores, so "not an icon" becomes
    // "not_an_icon".
    std::replace(name.begin(), name.end(), ' ', '_');
    return name;
});

// The counterpart to the failing cases: a compiler that rejected everything would pass much of
// those checks but not this one.
TEST(Compiler, SucceedsOnAGoodScript)
{
    TempFolder folder;
    Write(folder.path() / "good.rc", "#define ID 7\nSTRINGTABLE\nBEGIN\n  ID, \"seven\"\nEND\n");
    const CompilerRun run = RunCompiler(folder.path() / "good.rc", folder.path() / "out.cpp");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(fs::exists(folder.path() / "out.cpp"));
}

} // namespace
