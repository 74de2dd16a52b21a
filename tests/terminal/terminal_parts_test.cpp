// The terminal display's parts on their own: what the terminal's bytes
// mean, what goes out for a change of cells, and where texts land.
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "display/run_command.h"
#include "display/terminal_input.h"
#include "display/terminal_output.h"
#include "display/terminal_owners.h"
#include "display/terminal_picture.h"
#include "winuser.h"

namespace {

using ce::display::TerminalCells;
using ce::display::TerminalInput;
using ce::display::TerminalInputParser;
using Kind = TerminalInput::Kind;

// The kind is not set here, so the expectations rely on the one a new TerminalInput starts with.
TerminalInput Key(UINT key, bool shift = false, bool ctrl = false, bool alt = false)
{
    TerminalInput input;
    input.key = key;
    input.shift = shift;
    input.ctrl = ctrl;
    input.alt = alt;
    return input;
}

TerminalInput Text(char32_t ch)
{
    TerminalInput input;
    input.kind = Kind::Text;
    input.ch = ch;
    return input;
}

// Columns and rows count from 0, while the terminal's reports count from 1: "10;5" in the bytes is
// column 9, row 4 here.
TerminalInput Mouse(Kind kind, int col, int row, int turn = 0)
{
    TerminalInput input;
    input.kind = kind;
    input.col = col;
    input.row = row;
    input.turn = turn;
    return input;
}

TEST(TerminalInput, BytesAsKeysTextAndMouse)
{
    struct Case {
        std::string bytes;
        std::vector<TerminalInput> expected;
    } cases[] = {
        {"\x1b[A\x1b[B\x1b[C\x1b[D", {Key(VK_UP), Key(VK_DOWN), Key(VK_RIGHT), Key(VK_LEFT)}},
        {"\x1bOA\x1bOH\x1bOF", {Key(VK_UP), Key(VK_HOME), Key(VK_END)}},
        {"\x1b[1;5C\x1b[1;2A", {Key(VK_RIGHT, false, true), Key(VK_UP, true)}},
        {"\x1b[H\x1b[F\x1b[1~\x1b[4~", {Key(VK_HOME), Key(VK_END), Key(VK_HOME), Key(VK_END)}},
        {"\x1b[5~\x1b[6~\x1b[3~\x1b[2~", {Key(VK_PRIOR), Key(VK_NEXT), Key(VK_DELETE), Key(VK_INSERT)}},
        {"\x1bOP\x1b[15~\x1b[21~\x1b[24~", {Key(VK_F1), Key(VK_F5), Key(VK_F10), Key(VK_F12)}},
        {"\t\r\x7f\x1b", {Key(VK_TAB), Key(VK_RETURN), Key(VK_BACK), Key(VK_ESCAPE)}},
        {"\x1b[Z", {Key(VK_TAB, true)}},
        {"\x01\x18", {Key('A', false, true), Key('X', false, true)}},
        {"\x1bx", {Key('X', false, false, true)}},
        {"a1 \xc3\xa9", {Text(U'a'), Text(U'1'), Text(U' '), Text(U'\u00e9')}},
        {"\x1b[<0;10;5M\x1b[<32;11;5M\x1b[<0;12;6m",
         {Mouse(Kind::Press, 9, 4), Mouse(Kind::Drag, 10, 4), Mouse(Kind::Release, 11, 5)}},
        {"\x1b[<64;3;4M\x1b[<65;3;4M", {Mouse(Kind::Wheel, 2, 3, 1), Mouse(Kind::Wheel, 2, 3, -1)}},
        {"\x1b[<2;3;4M\x1b[<35;3;4M", {}}, // the right button, motion without a button
        // The old mouse forms: X10's bytes (32 more than each number) and
        // urxvt's decimals; a release names no button.
        {"\x1b[M *%\x1b[M@+%\x1b[M#,&",
         {Mouse(Kind::Press, 9, 4), Mouse(Kind::Drag, 10, 4), Mouse(Kind::Release, 11, 5)}},
        {"\x1b[M`#$\x1b[Ma#$\x1b[MC##\x1b[M\"##", {Mouse(Kind::Wheel, 2, 3, 1), Mouse(Kind::Wheel, 2, 3, -1)}},
        {"\x1b[32;10;5M\x1b[64;11;5M\x1b[35;12;6M",
         {Mouse(Kind::Press, 9, 4), Mouse(Kind::Drag, 10, 4), Mouse(Kind::Release, 11, 5)}},
        {"\x1b[96;3;4M\x1b[34;3;4M\x1b[67;3;4M", {Mouse(Kind::Wheel, 2, 3, 1)}}, // the right button, bare motion
        // Keys with modifiers as CSI u and as xterm's modifyOtherKeys.
        {"\x1b[9;5u\x1b[9;6u", {Key(VK_TAB, false, true), Key(VK_TAB, true, true)}},
        {"\x1b[27;5;9~\x1b[27;6;9~", {Key(VK_TAB, false, true), Key(VK_TAB, true, true)}},
        {"\x1b[13;5u\x1b[27;5;13~\x1b[27u\x1b[127;3u",
         {Key(VK_RETURN, false, true), Key(VK_RETURN, false, true), Key(VK_ESCAPE), Key(VK_BACK, false, false, true)}},
        {"\x1b[97;5u\x1b[27;7;49~\x1b[97:65;5u",
         {Key('A', false, true), Key('1', false, true, true), Key('A', false, true)}},
        {"\x1b[97u\x1b[27;2;97~\x1b[233u", {Text(U'a'), Text(U'A'), Text(U'\u00e9')}},
        {"\x1b[59;5u\x1b[27;5;1~\x1b[?1u\x1b[>1;2c", {}}, // no key, a control code, the terminal's replies
    };
    for (const Case& c : cases) {
        TerminalInputParser parser;
        EXPECT_EQ(parser.Feed(c.bytes), c.expected) << "bytes: " << c.bytes.substr(1);
    }
}

TEST(TerminalInput, ASequenceCutBetweenReadsWaitsForItsRest)
{
    TerminalInputParser parser;
    EXPECT_TRUE(parser.Feed("\x1b[<0;10").empty());
    EXPECT_EQ(parser.Feed(";5M\x1b[1;"), std::vector{Mouse(Kind::Press, 9, 4)});
    EXPECT_EQ(parser.Feed("5A\xc3"), std::vector{Key(VK_UP, false, true)});
    EXPECT_EQ(parser.Feed("\xa9"), std::vector{Text(U'\u00e9')});
    // An old mouse report's bytes are never typed text, however they come.
    EXPECT_TRUE(parser.Feed("\x1b[M ").empty());
    EXPECT_TRUE(parser.Feed("*").empty());
    EXPECT_EQ(parser.Feed("%"), std::vector{Mouse(Kind::Press, 9, 4)});
}

TerminalCells Filled(int cols, int rows, ce::gdi::Pixel bg)
{
    TerminalCells cells(cols, rows);
    // Front and back start out alike, so a later change of fg alone needs just a foreground
    // sequence.
    for (auto& cell : cells.cells) {
        cell.plain = false;
        cell.fg = cell.bg = bg;
    }
    return cells;
}

TEST(TerminalOutput, OnlyChangedCellsGoOutAndNothingWhenNothingChanged)
{
    ce::display::TerminalOutput output(ce::display::ColourDepth::kTrue);
    TerminalCells cells = Filled(80, 24, 0x102030);
    std::string first = output.Update(cells);
    EXPECT_NE(first.find("\x1b[2J"), std::string::npos);
    // Pixels are 0xRRGGBB: 0x10, 0x20 and 0x30 go out as 16, 32 and 48.
    EXPECT_NE(first.find("48;2;16;32;48"), std::string::npos);
    EXPECT_EQ(output.Update(cells), "");
    cells.At(5, 3).ch = U'x';
    cells.At(5, 3).fg = 0xFFFFFF;
    cells.At(6, 3).ch = U'\u2580';
    cells.At(6, 3).fg = 0xFFFFFF;
    // Cell (5, 3) is row 4, column 6 to the terminal, which counts from 1. The second cell adds
    // only its character: the cursor already stands there and the colours are the same. The
    // background is not sent again either.
    EXPECT_EQ(output.Update(cells), "\x1b[4;6H\x1b[38;2;255;255;255mx\xe2\x96\x80");
    // After this the output can no longer assume what the screen shows, so even unchanged cells go
    // out again after a reset and a clear.
    output.Forget();
    EXPECT_EQ(output.Update(cells).substr(0, 8), "\x1b[0m\x1b[2J");
}

// The colour cube starts at 16 and adds 36 per red step, 6 per green and 1 per blue, so full red
// is 16 + 36 * 5 = 196. Its levels are 0, 95, 135, 175, 215 and 255: blue 0x80 is nearest to 135,
// step 2, hence 18. The grey 0x808080 has an exact match in the grey ramp, 232 + 12 = 244.
TEST(TerminalOutput, TwoHundredFiftySixColours)
{
    EXPECT_EQ(ce::display::Palette256(0x000000), 16);
    EXPECT_EQ(ce::display::Palette256(0xFFFFFF), 231);
    EXPECT_EQ(ce::display::Palette256(0xFF0000), 196);
    EXPECT_EQ(ce::display::Palette256(0x000080), 18);
    EXPECT_EQ(ce::display::Palette256(0x808080), 244);
    ce::display::TerminalOutput output(ce::display::ColourDepth::k256);
    EXPECT_NE(output.Update(Filled(2, 1, 0xFF0000)).find("\x1b[38;5;196;48;5;196m"), std::string::npos);
}

// Characters stand edge to edge, each charWidth pixels wide: "54321" placed at 90 covers 90 to
// 120.
ce::display::ScreenText Placed(std::u32string chars, LONG left, LONG top, LONG charWidth = 6)
{
    ce::display::ScreenText text;
    text.chars = chars;
    for (std::size_t i = 0; i < chars.size(); ++i) {
        text.lefts.push_back(left + static_cast<LONG>(i) * charWidth);
        text.rights.push_back(left + static_cast<LONG>(i + 1) * charWidth);
    }
    text.top = top;
    text.bottom = top + 13;
    text.fg = 0x000000;
    text.bg = 0xFFFFFF;
    return text;
}

// Gives one character per cell, so a position in the string is also a column.
std::u32string RowText(const TerminalCells& cells, int row)
{
    std::u32string text;
    for (int col = 0; col < cells.cols; ++col)
        text += cells.At(col, row).ch;
    return text;
}

// The three texts of the first line abut in pixels: the address ends at 90 where the port starts,
// and the port at 120 where the state starts. The test still wants a space between them in the
// cells.
TEST(TerminalPicture, TextsThatWouldTouchKeepApartAndWhole)
{
    ce::gdi::Surface blocks(240, 320);
    blocks.Fill(0xFFFFFF);
    // At 80 by 24 a row is 13 pixels and more, a column near 7: a line's
    // texts crowd into each other's columns, two lines 11 pixels apart
    // into one row.
    std::vector<ce::display::ScreenText> texts{
        Placed(U"192.168.100.200", 0, 100), Placed(U"54321", 90, 100),    Placed(U"ESTABLISHED", 120, 100),
        Placed(U"Loc Address", 0, 111),     Placed(U"Thursday", 150, 40), Placed(U"12:30", 200, 45),
    };
    TerminalCells cells = ce::display::PaintTerminal(blocks, texts, 80, 24);
    // The line breaks keep a search from matching across the end of a row.
    std::u32string all;
    for (int row = 0; row < cells.rows; ++row)
        all += RowText(cells, row) + U"\n";
    for (const char32_t* whole : {U"192.168.100.200 54321 ESTABLISHED", U"Loc Address", U"Thursday", U"12:30"})
        EXPECT_NE(all.find(whole), std::u32string::npos) << std::string(all.begin(), all.end());
    // The screen keeps its proportions: 24 rows, 36 columns of blocks.
    EXPECT_FALSE(cells.At(35, 23).plain);
    // With two picture squares to a cell's height, 24 rows make 48, and 48 * 240 / 320 gives 36
    // columns, numbered 0 to 35.
    EXPECT_TRUE(cells.At(36, 23).plain);
    // A click on a text means the character's own pixels.
    const int row = 100 * 24 / 320;
    // The row is 100 * 24 / 320, which drops its fraction to give 7.
    const auto at = RowText(cells, row).find(U"ESTABLISHED");
    ASSERT_NE(at, std::u32string::npos);
    // The first character spans 120 to 126, so its middle is 123. The points lie row by row, 80 to
    // a row.
    EXPECT_EQ(cells.points[static_cast<std::size_t>(row * 80 + static_cast<int>(at))].x, 123);
}

// The notice's lines as one, when the cells show it.
std::u32string Notice(const TerminalCells& cells)
{
    std::u32string all;
    for (int row = 0; row < cells.rows; ++row)
        all += RowText(cells, row) + U" ";
    const auto at = all.find(U"This screen needs at least ");
    return at == std::u32string::npos ? std::u32string() : all.substr(at);
}

TEST(TerminalPicture, TooSmallForItsTextsTheTerminalSaysTheSizeThatHoldsThem)
{
    ce::gdi::Surface blocks(240, 320);
    blocks.Fill(0xFFFFFF);
    // Lines of text 14 pixels apart down the whole screen: 22 of them,
    // each needing a row of its own.
    std::vector<ce::display::ScreenText> texts;
    for (LONG top = 0; top + 14 <= 320; top += 14)
        texts.push_back(Placed(U"Line", 10, top));
    struct Case {
        int cols, rows;
        bool notice;
    } cases[] = {{40, 12, true}, {30, 20, true}, {80, 24, false}, {120, 40, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.cols) + "x" + std::to_string(c.rows));
        TerminalCells cells = ce::display::PaintTerminal(blocks, texts, c.cols, c.rows);
        const std::u32string notice = Notice(cells);
        EXPECT_EQ(!notice.empty(), c.notice) << std::string(notice.begin(), notice.end());
        if (!c.notice)
            continue;
        const std::string cols = std::to_string(c.cols);
        const std::u32string now = U"(now " + std::u32string(cols.begin(), cols.end()) + U"\u00d7";
        EXPECT_NE(notice.find(now), std::u32string::npos);
        // The size it names holds every text; a row fewer does not.
        int wide = 0, rows = 0;
        const std::string narrow(notice.begin(), notice.end());
        ASSERT_EQ(std::sscanf(narrow.c_str() + 27, "%d", &wide), 1) << narrow;
        const auto times = notice.find(U'\u00d7');
        ASSERT_NE(times, std::u32string::npos);
        ASSERT_EQ(std::sscanf(narrow.c_str() + times + 1, "%d", &rows), 1) << narrow;
        EXPECT_TRUE(Notice(ce::display::PaintTerminal(blocks, texts, wide, rows)).empty()) << narrow;
        EXPECT_FALSE(Notice(ce::display::PaintTerminal(blocks, texts, wide, rows - 1)).empty()) << narrow;
        // Nothing of the notice is a tap on the screen.
        for (const POINT& point : cells.points)
            EXPECT_LT(point.x, 0);
    }
}

TEST(TerminalPicture, TheGapBetweenTextsOnOneBackgroundIsSpaces)
{
    // A highlighted row 14 pixels high, not on the cells' lines: the cells
    // between its texts are half highlight, half white.
    ce::gdi::Surface blocks(240, 320);
    blocks.Fill(0xFFFFFF);
    for (int y = 100; y < 114; ++y)
        for (auto& pixel : blocks.Row(y))
            pixel = 0x0000A0;
    auto cell = Placed(U"127.0.0.1", 0, 100);
    auto port = Placed(U"32776", 120, 100);
    cell.bg = port.bg = 0x0000A0;
    cell.fg = port.fg = 0xFFFFFF;
    TerminalCells cells = ce::display::PaintTerminal(blocks, {cell, port}, 80, 24);
    bool found = false;
    for (int row = 0; row < cells.rows; ++row) {
        const std::u32string text = RowText(cells, row);
        const auto left = text.find(U"127.0.0.1"), right = text.find(U"32776");
        if (left == std::u32string::npos || right == std::u32string::npos)
            continue;
        found = true;
        for (auto col = left + 9; col < right; ++col) {
            EXPECT_EQ(text[col], U' ') << "column " << col;
            EXPECT_EQ(cells.At(static_cast<int>(col), row).bg, 0x0000A0u);
        }
    }
    EXPECT_TRUE(found);
}

TEST(TerminalPicture, WithoutUtf8TheBlocksAreSpacesInTheirMeanColour)
{
    TerminalCells cells = Filled(3, 1, 0x000000);
    cells.At(0, 0).ch = U'\u2580';
    cells.At(0, 0).fg = 0x204060;
    cells.At(1, 0).ch = U'\u00a9';
    cells.At(2, 0).ch = U'x';
    ce::display::LimitToAscii(cells);
    EXPECT_EQ(RowText(cells, 0), U" ?x");
    EXPECT_EQ(cells.At(0, 0).bg, 0x102030u);
    EXPECT_EQ(cells.At(0, 0).fg, 0x102030u);
}

TEST(TerminalPicture, HalfBlocksOnlyWhereTheLocaleIsUtf8)
{
    const char* was = std::getenv("LC_ALL");
    const std::string saved = was ? was : "";
    struct Case {
        const char* locale;
        bool utf8;
    } cases[] = {{"C", false}, {"POSIX", false}, {"C.UTF-8", true}, {"no_SUCH.locale", false}};
    for (const Case& c : cases) {
        setenv("LC_ALL", c.locale, 1);
        EXPECT_EQ(ce::display::LocaleIsUtf8(), c.utf8) << c.locale;
    }
    if (was)
        setenv("LC_ALL", saved.c_str(), 1);
    else
        unsetenv("LC_ALL");
}

TEST(TerminalOutput, HalvesOneColourInThePaletteGoOutAsASpace)
{
    ce::display::TerminalOutput output(ce::display::ColourDepth::k256);
    TerminalCells cells = Filled(2, 1, 0xFF0000);
    cells.At(0, 0).ch = U'\u2580';
    cells.At(0, 0).fg = 0xFA0202; // the palette's red too
    cells.At(1, 0).ch = U'\u2580';
    cells.At(1, 0).fg = 0x0000FF;
    const std::string out = output.Update(cells);
    EXPECT_NE(out.find("196m "), std::string::npos) << out;
    EXPECT_NE(out.find("\xe2\x96\x80"), std::string::npos) << out; // the other cell's two colours stay
}

} // namespace

namespace {

// A program that joins the terminal's stack in another process and stays
// until told to end.
struct Joiner {
    pid_t pid = -1;
    int go = -1;

    Joiner(const std::filesystem::path& folder, dev_t device)
    {
        int joined[2], end[2];
        if (pipe(joined) != 0 || pipe(end) != 0)
            return;
        pid = fork();
        if (pid == 0) {
            close(joined[0]);
            close(end[1]);
            ce::display::TerminalOwners owners(folder, device, termios{});
            char one = 1;
            [[maybe_unused]] auto wrote = write(joined[1], &one, 1);
            [[maybe_unused]] auto got = read(end[0], &one, 1);
            _exit(0);
        }
        close(joined[1]);
        close(end[0]);
        char one = 0;
        [[maybe_unused]] auto got = read(joined[0], &one, 1);
        close(joined[0]);
        go = end[1];
    }
    void End()
    {
        close(go);
        waitpid(pid, nullptr, 0);
    }
};

} // namespace

// Whether one of the descriptors becomes readable within a bound generous
// enough for a loaded machine.
bool Announced(const std::vector<int>& fds)
{
    std::vector<pollfd> ready;
    for (int fd : fds)
        ready.push_back({fd, POLLIN, 0});
    return poll(ready.data(), ready.size(), 20000) > 0;
}

class TerminalOwnersTest : public testing::Test {
protected:
    void SetUp() override
    {
        char name[] = "/tmp/terminal-owners-XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        folder = name;
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    static constexpr dev_t kDevice = 4242;
    std::filesystem::path folder;
    int entries = 0;
    int writes = 0;
    std::function<bool()> enter = [this] {
        ++entries;
        return true;
    };
    std::function<void()> write = [this] { ++writes; };
};

TEST_F(TerminalOwnersTest, AProgramThatLostTheTerminalWritesNothing)
{
    ce::display::TerminalOwners owners(folder, kDevice, termios{});
    EXPECT_TRUE(owners.Take(enter));
    EXPECT_TRUE(owners.WhileInFront(write));
    EXPECT_EQ(writes, 1);

    Joiner other(folder, kDevice);
    ASSERT_GT(other.pid, 0);
    EXPECT_FALSE(owners.InFront());
    EXPECT_FALSE(owners.Take(enter));
    EXPECT_FALSE(owners.WhileInFront(write));
    EXPECT_EQ(writes, 1);
    EXPECT_EQ(entries, 1);

    // The terminal comes back when the other program ends, to be taken
    // again before anything is written.
    other.End();
    EXPECT_TRUE(owners.InFront());
    EXPECT_FALSE(owners.WhileInFront(write));
    EXPECT_TRUE(owners.Take(enter));
    EXPECT_TRUE(owners.WhileInFront(write));
    EXPECT_EQ(writes, 2);
    EXPECT_EQ(entries, 2);
}

// The hand-back a program can miss: another joined, drew and left while this
// one never looked. Its picture is gone, though it is in front as before.
TEST_F(TerminalOwnersTest, AProgramThatNeverSawTheOtherStillKnowsItsPictureIsGone)
{
    ce::display::TerminalOwners owners(folder, kDevice, termios{});
    ASSERT_TRUE(owners.Take(enter));
    ASSERT_TRUE(owners.HoldsTurn());
    {
        Joiner other(folder, kDevice);
        ASSERT_GT(other.pid, 0);
        other.End();
    }
    EXPECT_TRUE(owners.InFront());
    EXPECT_FALSE(owners.HoldsTurn());
    EXPECT_FALSE(owners.WhileInFront(write));
    EXPECT_EQ(writes, 0);
    EXPECT_TRUE(owners.Take(enter));
    EXPECT_TRUE(owners.HoldsTurn());
}

// Joining is announced, and so is the end of a program killed in front,
// which leaves its pid behind: once it has ended (a zombie not yet reaped
// has written all it ever will) the one below is in front.
TEST_F(TerminalOwnersTest, AJoinAndAKilledOwnersEndAreAnnounced)
{
    ce::display::TerminalOwners owners(folder, kDevice, termios{});
    ASSERT_TRUE(owners.Take(enter));
    owners.TakeChanges();
    Joiner other(folder, kDevice);
    ASSERT_GT(other.pid, 0);
    EXPECT_TRUE(Announced(owners.ChangeFds()));
    owners.TakeChanges();
    EXPECT_FALSE(owners.InFront());
    EXPECT_FALSE(owners.NeedsLooking());

    kill(other.pid, SIGKILL);
    EXPECT_TRUE(Announced(owners.ChangeFds()));
    owners.TakeChanges();
    EXPECT_TRUE(owners.InFront());
    other.End();
}

// What names a run command, and whose pid a program trusts: only one of its
// ancestors, which has been there since before it.
TEST(RunCommand, OnlyAnAncestorsPidNamesIt)
{
    for (const char* text : {"", "x", "12x", "-5", "1", "99999999999"})
        EXPECT_FALSE(ce::display::RunCommand::Named(text).has_value()) << text;

    const std::string parent = std::to_string(getppid());
    auto ancestor = ce::display::RunCommand::Named(parent.c_str());
    ASSERT_TRUE(ancestor.has_value());
    EXPECT_FALSE(ancestor->Gone());
    EXPECT_GE(ancestor->Fd(), 0);

    // A process of this one's own, running, is no ancestor: a command that
    // had ended would look the same once its pid was taken again.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        pause();
        _exit(0);
    }
    const std::string own = std::to_string(child);
    auto stranger = ce::display::RunCommand::Named(own.c_str());
    ASSERT_TRUE(stranger.has_value());
    EXPECT_TRUE(stranger->Gone());
    EXPECT_FALSE(stranger->InForeground());
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
}

// A program whose run command is killed hears of it at once: the pidfd it
// waits on becomes readable. Here the test stands for the shell, a child for
// the run command and a grandchild for the program.
TEST(RunCommand, ItsEndIsAnnounced)
{
    int report[2];
    ASSERT_EQ(pipe(report), 0);
    const pid_t command = fork();
    ASSERT_GE(command, 0);
    if (command == 0) {
        const std::string self = std::to_string(getpid());
        if (fork() == 0) {
            auto named = ce::display::RunCommand::Named(self.c_str());
            char answer = 'n';
            if (named && !named->Gone()) {
                answer = 'w'; // watching
                [[maybe_unused]] auto wrote = write(report[1], &answer, 1);
                pollfd ended{named->Fd(), POLLIN, 0};
                answer = poll(&ended, 1, 20000) == 1 && named->Gone() ? 'e' : 't';
            }
            [[maybe_unused]] auto wrote = write(report[1], &answer, 1);
            _exit(0);
        }
        pause();
        _exit(0);
    }
    close(report[1]);
    char watching = 0, answer = 0;
    const bool told = read(report[0], &watching, 1) == 1;
    kill(command, SIGKILL);
    waitpid(command, nullptr, 0);
    ASSERT_TRUE(told);
    ASSERT_EQ(watching, 'w');
    ASSERT_EQ(read(report[0], &answer, 1), 1);
    EXPECT_EQ(answer, 'e');
    close(report[0]);
}
