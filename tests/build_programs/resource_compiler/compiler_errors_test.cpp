// The compiler on bad scripts: "file:line: message" and a failing exit status,
// never a crash, an abort or a hang, whatever the script holds.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

namespace {

namespace fs = std::filesystem;

// One bad script and the single error it must give. The script is saved as bad.rc in a fresh
// folder, and the compiler's output is checked against file, line and message.
struct BadScript {
    const char* label;
    // A std::string and not a pointer, because the nesting and doubling rows build their text when
    // the table is initialised.
    std::string script;
    // A second file beside the script: "name", then its text.
    const char* otherName;
    // Read only when otherName is set; both are null in rows that need one file.
    const char* otherText;
    // Relative to the temporary folder. It is "ids.h" in the row whose error lies in the included
    // file, which shows that lines are counted per file.
    const char* file; // where the error is reported
    int line;
    // A part of the message, looked for anywhere in the output.
    const char* message;
};

// Gives an empty string when times is 0 or less.
std::string Repeat(std::string_view text, int times)
{
    std::string out;
    for (int i = 0; i < times; ++i)
        out += text;
    return out;
}

// A0 is 1, and each name after it is the one before: a chain of `length`.
std::string DefineChain(int length)
{
    std::string out = "#define A0 1\n";
    for (int i = 1; i < length; ++i)
        out += "#define A" + std::to_string(i) + " A" + std::to_string(i - 1) + "\n";
    return out + "1 RCDATA { A" + std::to_string(length - 1) + " }\n";
}

// Each name is the one before it twice, so A40 stands for 2^40 times A0.
std::string DoublingNames(int count, std::string_view bottom, const std::string& stem = "A")
{
    // Writes count + 1 lines, from stem0 to the last name. With an empty bottom the last name
    // still visits about 2^count names but yields no token, so a limit on tokens alone would never
    // stop it.
    std::string out = "#define " + stem + "0 " + std::string(bottom) + "\n";
    for (int i = 1; i <= count; ++i) {
        const std::string before = stem + std::to_string(i - 1);
        out += "#define " + stem + std::to_string(i) + " " + before + " " + before + "\n";
    }
    return out;
}

std::string DoublingDefines(int count, std::string_view bottom = "1", const std::string& stem = "A")
{
    return DoublingNames(count, bottom, stem) + "1 RCDATA { " + stem + std::to_string(count) + " }\n";
}

std::string NestedPopups(int depth)
{
    return "1 MENU\nBEGIN\n" + Repeat("POPUP \"p\"\nBEGIN\n", depth) + "MENUITEM \"x\", 1\n" +
           Repeat("END\n", depth + 1);
}

// U+FFFF in UTF-8: a template's name field that starts with it is a number.
#define FFFF "\xEF\xBF\xBF"

// The sizes pick which limit is met. Fifteen doublings of a 3002-byte string make 32768 tokens,
// below 65536, but about 98 million bytes, above 16777216. In the rows a "\\0" reaches the script
// as a backslash and a zero, so the C++ string is not cut there. FFFF stands as a literal of its
// own because a hex escape would otherwise swallow a following "A" as one more digit.
const BadScript badScripts[] = {
    {"undefined name", "1 DIALOG 0, 0, 10, 10\nSTYLE WS_POPUP | WS_NOSUCH\nBEGIN\nEND\n", nullptr, nullptr, "bad.rc", 2,
     "undefined name 'WS_NOSUCH'"},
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
    {"not an icon", "\n101 ICON \"junk.ico\"\n", "junk.ico", "not an icon at all", "bad.rc", 2, "is not an icon file"},
    {"missing bitmap", "117 BITMAP \"absent.bmp\"\n", nullptr, nullptr, "bad.rc", 1, "cannot open"},
    {"word too large", "1 RCDATA\nBEGIN\n  1, 70000\nEND\n", nullptr, nullptr, "bad.rc", 3, "L suffix"},
    {"item outside a menu", "1 MENU\nBEGIN\n  LTEXT \"x\", 1\nEND\n", nullptr, nullptr, "bad.rc", 3,
     "expected MENUITEM or POPUP"},
    {"unknown control", "1 DIALOG 0, 0, 1, 1\nBEGIN\n  SLIDER 1, 2\nEND\n", nullptr, nullptr, "bad.rc", 3,
     "expected a control statement"},
    {"unsupported resource", "1 ACCELERATORS\nBEGIN\nEND\n", nullptr, nullptr, "bad.rc", 1, "not supported"},
    {"id out of range", "1 MENU\nBEGIN\n  MENUITEM \"a\", 0x12345\nEND\n", nullptr, nullptr, "bad.rc", 3,
     "does not fit in 16 bits"},

    // Files that are not files.
    {"icon named by a folder", "\n1 ICON \".\"\n", nullptr, nullptr, "bad.rc", 2, "is not a regular file"},
    {"data named by nothing", "1 RCDATA \"\"\n", nullptr, nullptr, "bad.rc", 1, "empty file name"},
    {"NUL in a file name", "1 RCDATA \"ids.h\\0junk\"\n", "ids.h", "1\n", "bad.rc", 1, "holds a NUL"},
    {"data named by a device", "1 BITMAP \"/dev/zero\"\n", nullptr, nullptr, "bad.rc", 1, "is not a regular file"},
    {"include of a folder", "\n\n#include \".\"\n", nullptr, nullptr, "bad.rc", 3, "is not a regular file"},

    // Nesting that would overflow the stack.
    {"20000 nested parentheses", "1 RCDATA\nBEGIN\n" + Repeat("(", 20000) + "1" + Repeat(")", 20000) + "\nEND\n",
     nullptr, nullptr, "bad.rc", 3, "expression nested more than 256 deep"},
    {"100000 leading minus signs", "1 RCDATA\nBEGIN\n" + Repeat("-", 100000) + "1\nEND\n", nullptr, nullptr, "bad.rc",
     3, "expression nested more than 256 deep"},
    {"50000 nested pop-ups", NestedPopups(50000), nullptr, nullptr, "bad.rc", 35,
     "pop-up menus nested more than 16 deep"},
    {"17 nested pop-ups", NestedPopups(17), nullptr, nullptr, "bad.rc", 35, "pop-up menus nested more than 16 deep"},
    {"50000 long define chain", DefineChain(50000), nullptr, nullptr, "bad.rc", 50001,
     "expands through more than 256 nested names"},
    {"40 doubling defines", DoublingDefines(40), nullptr, nullptr, "bad.rc", 42, "expands into more than 65536 tokens"},
    {"40 doubling defines over nothing", DoublingDefines(40, ""), nullptr, nullptr, "bad.rc", 42,
     "take more than 4194304 steps to expand"},
    {"a long string doubled", DoublingDefines(15, "\"" + Repeat("x", 3000) + "\""), nullptr, nullptr, "bad.rc", 17,
     "expand through more than 16777216 bytes of text"},
    {"long names doubling over nothing", DoublingDefines(21, "", Repeat("N", 1000)), nullptr, nullptr, "bad.rc", 23,
     "expand through more than 16777216 bytes of text"},
    {"doubling defines over nothing in #if", DoublingNames(40, "") + "#if A40 1\n#endif\n", nullptr, nullptr, "bad.rc",
     42, "take more than 4194304 steps to expand"},

    // Templates the platform would read differently from what the script says.
    {"NUL in a caption", "1 DIALOG 0, 0, 9, 9\nCAPTION \"a\\0b\"\nBEGIN\nEND\n", nullptr, nullptr, "bad.rc", 2,
     "caption holds a NUL"},
    {"NUL in a font name", "1 DIALOG 0, 0, 9, 9\nFONT 8, \"a\\0b\"\nBEGIN\nEND\n", nullptr, nullptr, "bad.rc", 2,
     "font name holds a NUL"},
    {"NUL in a dialog class", "1 DIALOG 0, 0, 9, 9\nCLASS \"a\\0\"\nBEGIN\nEND\n", nullptr, nullptr, "bad.rc", 2,
     "class holds a NUL"},
    {"NUL in a control class", "1 DIALOG 0, 0, 9, 9\nBEGIN\n CONTROL \"t\", 1, \"My\\0Class\", 0, 0, 0, 1, 1\nEND\n",
     nullptr, nullptr, "bad.rc", 3, "control class holds a NUL"},
    {"NUL in a control text", "1 DIALOG 0, 0, 9, 9\nBEGIN\n LTEXT \"a\\0b\", 1, 0, 0, 1, 1\nEND\n", nullptr, nullptr,
     "bad.rc", 3, "control text holds a NUL"},
    {"NUL in a menu item", "1 MENU\nBEGIN\n MENUITEM \"Open\\0x\", 1\nEND\n", nullptr, nullptr, "bad.rc", 3,
     "menu item text holds a NUL"},
    {"NUL in a pop-up", "1 MENU\nBEGIN\n POPUP \"\\0\"\n BEGIN\n  MENUITEM \"a\", 1\n END\nEND\n", nullptr, nullptr,
     "bad.rc", 3, "pop-up menu text holds a NUL"},
    {"NUL in a resource name", "\"A\\0B\" RCDATA { 1 }\n", nullptr, nullptr, "bad.rc", 1, "resource name holds a NUL"},
    {"control text starting with U+FFFF", "1 DIALOG 0, 0, 9, 9\nBEGIN\n LTEXT \"" FFFF "A\", 1, 0, 0, 1, 1\nEND\n",
     nullptr, nullptr, "bad.rc", 3, "control text starts with U+FFFF"},
    {"control class starting with U+FFFF",
     "1 DIALOG 0, 0, 9, 9\nBEGIN\n CONTROL \"\", 1, \"" FFFF "\", 0, 0, 0, 1, 1\nEND\n", nullptr, nullptr, "bad.rc", 3,
     "control class starts with U+FFFF"},
    {"dialog menu starting with U+FFFF", "1 DIALOG 0, 0, 9, 9\nMENU \"" FFFF "M\"\nBEGIN\nEND\n", nullptr, nullptr,
     "bad.rc", 2, "menu name starts with U+FFFF"},
    {"control text 0", "1 DIALOG 0, 0, 9, 9\nBEGIN\n CONTROL 0, 1, STATIC, SS_ICON, 0, 0, 1, 1\nEND\n", nullptr,
     nullptr, "bad.rc", 3, "control text 0 reads as no text"},
    {"control class 0", "1 DIALOG 0, 0, 9, 9\nBEGIN\n CONTROL \"a\", 1, 0, 0, 0, 0, 1, 1\nEND\n", nullptr, nullptr,
     "bad.rc", 3, "control class 0 reads as no class"},
    {"dialog style read as extended", "1 DIALOG 0, 0, 9, 9\nSTYLE 0xFFFF0001\nBEGIN\nEND\n", nullptr, nullptr, "bad.rc",
     1, "reads as an extended template"},
    {"empty menu", "1 MENU\nBEGIN\nEND\n", nullptr, nullptr, "bad.rc", 3, "a menu needs an item"},
    {"empty pop-up", "1 MENU\nBEGIN\n POPUP \"a\"\n BEGIN\n END\n MENUITEM \"b\", 2\nEND\n", nullptr, nullptr, "bad.rc",
     5, "a pop-up menu needs an item"},
    {"string longer than its length word", "STRINGTABLE\nBEGIN\n 1, \"" + Repeat("x", 65536) + "\"\nEND\n", nullptr,
     nullptr, "bad.rc", 3, "longer than 65535"},
    {"raw data typed as a menu", "1 4 { 1, 2L }\n", nullptr, nullptr, "bad.rc", 1,
     "resource type 4 is written by MENU statements only"},
    {"name that reads as a number", "\"#12\" RCDATA { 1 }\n", nullptr, nullptr, "bad.rc", 1,
     "is looked up as the number 12"},
};

// GoogleTest finds this by argument-dependent lookup and shows a failing row by its label instead
// of dumping the bytes of the struct.
void PrintTo(const BadScript& c, std::ostream* out)
{
    *out << c.label;
}

// A folder of its own for each test, removed with its contents when the object goes out of scope,
// also when an ASSERT returns early.
class TempFolder {
public:
    TempFolder()
    {
        // mkdtemp needs the six X at the very end and overwrites them in place, so the pattern has
        // to be a writable string.
        std::string pattern = (fs::temp_directory_path() / "cerc-test-XXXXXX").string();
        if (mkdtemp(pattern.data()) != nullptr)
            path_ = pattern;
    }
    // The error_code form of remove_all reports failure without a filesystem exception, which must
    // not leave a destructor.
    ~TempFolder()
    {
        std::error_code ignored;
        if (!path_.empty())
            fs::remove_all(path_, ignored);
    }
    // A copy would delete the same folder a second time, perhaps while the other object still uses
    // it.
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const fs::path& path() const { return path_; }

private:
    // Stays empty when mkdtemp failed. The parameterised tests assert that it is not empty before
    // they write anything.
    fs::path path_;
};

void Write(const fs::path& path, std::string_view text)
{
    // Binary mode keeps every byte as the row gives it. The temporary stream is closed at the end
    // of this statement, so the whole text is in the file before the compiler starts.
    std::ofstream(path, std::ios::binary) << text;
}

// The exit status, or -1 when the command could not be started or did not end by exiting, and the
// text of both output streams.
struct CompilerRun {
    int status;
    std::string output;
};

// Runs the real compiler through the shell. popen hands back standard output only, so 2>&1 is
// needed to catch messages written to standard error. A run stopped by timeout exits with 124,
// which no test accepts.
CompilerRun RunCompiler(const fs::path& script, const fs::path& output)
{
    // A hang ends after a minute, as a failure.
    const std::string command =
        "timeout 60 '" + std::string(CERC_PATH) + "' '" + script.string() + "' -o '" + output.string() + "' 2>&1";
    CompilerRun run{-1, {}};
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return run;
    std::array<char, 256> chunk;
    // fgets returns at most 255 characters at a time, so a long line arrives in several pieces and
    // is joined here. Reading to the end before pclose keeps the compiler from blocking on a full
    // pipe or being cut off while it writes.
    while (std::fgets(chunk.data(), chunk.size(), pipe) != nullptr)
        run.output += chunk.data();
    const int status = pclose(pipe);
    // pclose returns a wait status, not an exit code. A process ended by a signal has no exit code
    // and becomes -1, which differs from both 0 and 1.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

class CompilerError : public testing::TestWithParam<BadScript> {};

// Each row gets its own folder, so an out.cpp found afterwards can only come from this run.
TEST_P(CompilerError, NamesFileAndLineAndFails)
{
    const BadScript& c = GetParam();
    TempFolder folder;
    ASSERT_FALSE(folder.path().empty());
    Write(folder.path() / "bad.rc", c.script);
    if (c.otherName != nullptr)
        Write(folder.path() / c.otherName, c.otherText);

    const CompilerRun run = RunCompiler(folder.path() / "bad.rc", folder.path() / "out.cpp");
    // Exactly 1, not just any nonzero status: that is what tells a reported error from a crash or
    // a timeout.
    EXPECT_EQ(run.status, 1) << run.output;
    // The full path is expected because the script is passed by its full path, and an included
    // file is named with its folder in the same way.
    const std::string where = (folder.path() / c.file).string() + ":" + std::to_string(c.line) + ": ";
    // rfind with position 0 tries the start of the output only, so it acts as a prefix test: the
    // expected place must come first, with no other text before it.
    EXPECT_EQ(run.output.rfind(where, 0), 0u) << run.output.substr(0, 500);
    EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
    // A failed run must leave no output file, or a build could take it for a finished one.
    EXPECT_FALSE(fs::exists(folder.path() / "out.cpp"));
}

// GoogleTest allows only letters, digits and underscores in these names and needs them to be
// unique, so two labels must differ in more than punctuation. "17 nested pop-ups" becomes
// "17_nested_pop_ups".
INSTANTIATE_TEST_SUITE_P(BadScripts, CompilerError, testing::ValuesIn(badScripts), [](const auto& info) {
    std::string name = info.param.label;
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return name;
});

// Scripts of the fuzzing corpus that once took minutes or more: names that
// double down to one that expands into nothing. Each ends with an error; the
// corpus replay runs them too, so their time shows there.
struct SlowScript {
    // A file name inside RC_CORPUS_DIR; its stem also becomes the name of the test.
    const char* corpusFile;
    int line;
    // The whole message, compared exactly, unlike the partial one in BadScript.
    const char* message;
};

// Each line number belongs to the corpus file as it is, so an edit that moves lines in such a file
// needs the same change here.
const SlowScript slowScripts[] = {
    {"slow_doubling_to_nothing.rc", 30, "the script's names take more than 4194304 steps to expand"},
    {"slow_doubling_to_emptied_a1.rc", 70, "the script's names take more than 4194304 steps to expand"},
    {"slow_doubling_to_emptied_a4.rc", 46, "the script's names take more than 4194304 steps to expand"},
    {"slow_doubling_to_emptied_a12.rc", 80, "the script's names take more than 4194304 steps to expand"},
    {"slow_doubling_to_emptied_a16.rc", 106, "the script's names take more than 4194304 steps to expand"},
};

void PrintTo(const SlowScript& c, std::ostream* out)
{
    *out << c.corpusFile;
}

class SlowCorpusScript : public testing::TestWithParam<SlowScript> {};

TEST_P(SlowCorpusScript, EndsWithAnError)
{
    const SlowScript& c = GetParam();
    TempFolder folder;
    ASSERT_FALSE(folder.path().empty());
    // The script is copied first, so the run works in the temporary folder and the corpus stays as
    // it was. If the copy fails, copy_file throws and the test fails.
    const fs::path script = folder.path() / c.corpusFile;
    fs::copy_file(fs::path(RC_CORPUS_DIR) / c.corpusFile, script);

    const CompilerRun run = RunCompiler(script, folder.path() / "out.cpp");
    EXPECT_EQ(run.status, 1) << run.output;
    // The output has to be this one line and nothing more, so a second message or a warning fails
    // the test as well.
    EXPECT_EQ(run.output, script.string() + ":" + std::to_string(c.line) + ": " + c.message + "\n");
    EXPECT_FALSE(fs::exists(folder.path() / "out.cpp"));
}

INSTANTIATE_TEST_SUITE_P(Corpus, SlowCorpusScript, testing::ValuesIn(slowScripts), [](const auto& info) {
    std::string name = info.param.corpusFile;
    // Cuts at the first dot, since a dot is not allowed in a test name. Two corpus files that
    // differ only after it would clash.
    name = name.substr(0, name.find('.'));
    return name;
});

// The counterpart of the failing rows: without it, a compiler that refused every script would
// still meet their demand for status 1 and no output file.
TEST(Compiler, SucceedsOnAGoodScript)
{
    TempFolder folder;
    Write(folder.path() / "good.rc", "#define ID 7\nSTRINGTABLE\nBEGIN\n  ID, \"seven\"\nEND\n");
    const CompilerRun run = RunCompiler(folder.path() / "good.rc", folder.path() / "out.cpp");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(fs::exists(folder.path() / "out.cpp"));
}

} // namespace
