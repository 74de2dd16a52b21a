// CreateProcess of a program installed in a temporary device, and the
// process handles around it.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "base/unique_fd.h"
#include "support/device_root.h"
#include "support/link_swapper.h"
#include "support/read_file.h"
#include "windows.h"

namespace {

namespace fs = std::filesystem;

using testing_support::ReadFile;

// Keeps only the low byte of each unit, which is exact for ASCII; the tests use it for trace
// labels. The text must be terminated and not null.
std::string Narrow(const char16_t* text)
{
    std::string narrow;
    for (; *text != u'\0'; ++text)
        narrow += static_cast<char>(*text);
    return narrow;
}

// Makes one UTF-16 unit from each byte without decoding, so it is right for ASCII text only.
std::u16string Wide(const std::string& text)
{
    return std::u16string(text.begin(), text.end());
}

// The outcome of one CreateProcess call. The record starts out zeroed, so a test can check that a
// refused start left the process handle null.
struct Started {
    BOOL ok = FALSE;
    DWORD error = NO_ERROR;
    PROCESS_INFORMATION info{};
};

// Makes a call in which all but the program, the command line and the record have default values.
// The line is a local copy because CreateProcess takes a writable buffer. After a successful start
// the caller has to close both handles in info.
Started Start(LPCWSTR application, const std::string& commandLine)
{
    std::u16string line = Wide(commandLine);
    Started started;
    SetLastError(NO_ERROR);
    started.ok =
        CreateProcess(application, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr, &started.info);
    // Read at once, before other calls can change it; the value was cleared just before the start,
    // so it belongs to this call.
    started.error = GetLastError();
    return started;
}

// Children of this process, running or not yet reaped.
int CountChildren()
{
    int children = 0;
    const std::string self = std::to_string(getpid());
    for (const fs::directory_entry& entry : fs::directory_iterator("/proc")) {
        // The stat line reads "pid (name) state parent ...". The name may itself hold blanks and
        // parentheses, so the fields are counted from the last ')': in "12 (a) b) S 7" what
        // follows is "S 7", which gives parent 7. A child that has ended but was not reaped still
        // has its entry and is counted.
        const std::string stat = ReadFile(entry.path() / "stat");
        const std::size_t close = stat.rfind(')');
        // /proc also has entries that are not processes, and a process may go away during the
        // walk; neither yields such a line.
        if (close == std::string::npos)
            continue;
        std::istringstream fields(stat.substr(close + 1));
        std::string state, parent;
        fields >> state >> parent;
        children += parent == self;
    }
    return children;
}

using testing_support::LinkSwapper;

class Processes : public testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directories(Windows());
        fs::copy_file(FIXTURE_PROGRAM, Windows() / "fixture.exe");
        // The program needs the execute permission to be started; notes.txt in a later test lacks
        // it and is refused.
        fs::permissions(Windows() / "fixture.exe", fs::perms::owner_all);
    }

    fs::path Windows() const { return root_.path() / "Windows"; }
    // A host path inside the device's directory, handed to the program on its command line. Since
    // the program creates this file, its absence shows that nothing ran.
    fs::path Report() const { return root_.path() / "report.txt"; }

    testing_support::TempDeviceRoot root_;
};

TEST_F(Processes, TheProgramGetsItsCommandLineAndEnvironmentAndItsStatusComesBack)
{
    struct Case {
        LPCWSTR application;
        std::string arguments; // after "report <file>"
        std::string received;
        DWORD status;
    };
    // Three spellings of one program: a full path, one with forward slashes and a "." step, and a
    // plain name. The last case also shows that runs of blanks and tabs separate arguments and
    // that trailing ones vanish. 255 is the largest status an exiting process can pass on.
    const Case cases[] = {
        {u"\\Windows\\fixture.exe", "0", "0", 0},
        {u"/Windows/./fixture.exe", "255", "255", 255},
        {u"fixture.exe", "7 alpha  beta\tgamma ", "7 alpha beta gamma", 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        // Otherwise a report from the case before could be read as this one's.
        fs::remove(Report());
        Started started = Start(c.application, "report " + Report().string() + " " + c.arguments);
        ASSERT_TRUE(started.ok) << started.error;
        EXPECT_NE(started.info.dwProcessId, 0u);
        EXPECT_EQ(WaitForSingleObject(started.info.hProcess, INFINITE), WAIT_OBJECT_0);
        // Starts as a value that no case expects, so a call that writes nothing is noticed.
        DWORD status = STILL_ACTIVE;
        EXPECT_TRUE(GetExitCodeProcess(started.info.hProcess, &status));
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(ReadFile(Report()), "command line: report " + Report().string() + " " + c.received + "\n" +
                                          "device root: " + root_.path().string() + "\n" +
                                          "module: \\Windows\\fixture.exe\n"
                                          "instance: program\n"
                                          "previous: none\n"
                                          "show: 5\n");
        EXPECT_TRUE(CloseHandle(started.info.hThread));
        EXPECT_TRUE(CloseHandle(started.info.hProcess));
    }
}

TEST_F(Processes, ARunningProgramIsStillActiveUntilTerminated)
{
    // The child's standard output is a pipe; its line arrives while it runs.
    int pipeEnds[2];
    ASSERT_EQ(pipe2(pipeEnds, O_CLOEXEC), 0);
    // Text still buffered would otherwise be written into the pipe if it were flushed while
    // descriptor 1 points there.
    std::fflush(stdout);
    const int savedOutput = dup(STDOUT_FILENO);
    // The copy that dup2 makes does not carry O_CLOEXEC, so the child keeps it as standard output,
    // while the two original pipe ends close when it executes.
    dup2(pipeEnds[1], STDOUT_FILENO);
    Started started = Start(u"\\Windows\\fixture.exe", "wait");
    // Put back before the first assertion, so that the test's own messages do not go into the
    // pipe.
    dup2(savedOutput, STDOUT_FILENO);
    close(savedOutput);
    // With this end closed here, a child that ends without writing shows up as end of input at
    // once, not as a wait until the time limit.
    close(pipeEnds[1]);
    ASSERT_TRUE(started.ok) << started.error;

    pollfd readable{pipeEnds[0], POLLIN, 0};
    char line[16] = {};
    const bool arrived = poll(&readable, 1, 20000) == 1;
    EXPECT_TRUE(arrived) << "no line while the program runs";
    // Reading without data would block for as long as the child runs.
    if (arrived) {
        // One byte is held back so that the zeroed buffer stays terminated: 15 can be read, and
        // "waiting\n" takes 8.
        EXPECT_GT(read(pipeEnds[0], line, sizeof line - 1), 0);
    }
    EXPECT_STREQ(line, "waiting\n");
    close(pipeEnds[0]);

    DWORD status = 0;
    EXPECT_TRUE(GetExitCodeProcess(started.info.hProcess, &status));
    EXPECT_EQ(status, STILL_ACTIVE);
    EXPECT_EQ(WaitForSingleObject(started.info.hProcess, 0), WAIT_TIMEOUT);

    EXPECT_TRUE(TerminateProcess(started.info.hProcess, 42));
    // The thread handle is signalled by the end of the process too; after that a wait of zero on
    // the process handle must succeed at once.
    EXPECT_EQ(WaitForSingleObject(started.info.hThread, INFINITE), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(started.info.hProcess, 0), WAIT_OBJECT_0);
    EXPECT_TRUE(GetExitCodeProcess(started.info.hProcess, &status));
    EXPECT_EQ(status, 42u);
    EXPECT_FALSE(TerminateProcess(started.info.hProcess, 1)) << "it has already ended";
    CloseHandle(started.info.hThread);
    CloseHandle(started.info.hProcess);
}

TEST_F(Processes, PathsThatLeaveTheDeviceOrAreNoProgramAreRefusedAndNothingRuns)
{
    fs::create_symlink("/bin/true", Windows() / "true.exe");
    fs::create_symlink(FIXTURE_PROGRAM, Windows() / "outside.exe");
    fs::create_directory_symlink(fs::path(FIXTURE_PROGRAM).parent_path(), root_.path() / "Linked");
    // A ".." at the top of the file system stays there, so having more of them than there are
    // directories does no harm, and the link reaches /bin/true without being absolute.
    fs::create_symlink("../../../../../../../../../../../bin/true", Windows() / "climbing.exe");
    std::ofstream(Windows() / "notes.txt") << "not a program\n";
    // Kept in a variable because the table below stores only a pointer to its characters.
    const std::u16string linked = u"\\Linked\\" + Wide(fs::path(FIXTURE_PROGRAM).filename().string());

    struct Case {
        LPCWSTR application;
        DWORD error;
    };
    // The first four are refused for their spelling, before any file matters. The next four are
    // well formed but lead outside through a link, the last of these through a linked directory in
    // the middle of the path. The rest name nothing, a directory, a file without execute
    // permission, and an empty path.
    const Case cases[] = {
        {u"\\Windows\\..\\..\\bin\\sh", ERROR_BAD_PATHNAME},
        {u"..\\x", ERROR_BAD_PATHNAME},
        {u"C:\\x", ERROR_BAD_PATHNAME},
        {u"\\\\host\\share\\fixture.exe", ERROR_BAD_PATHNAME},
        {u"\\Windows\\true.exe", ERROR_ACCESS_DENIED},
        {u"\\Windows\\outside.exe", ERROR_ACCESS_DENIED},
        {u"\\Windows\\climbing.exe", ERROR_ACCESS_DENIED},
        {linked.c_str(), ERROR_ACCESS_DENIED},
        {u"\\Windows\\missing.exe", ERROR_FILE_NOT_FOUND},
        {u"\\Windows", ERROR_ACCESS_DENIED},
        {u"\\Windows\\notes.txt", ERROR_ACCESS_DENIED},
        {u"", ERROR_INVALID_PARAMETER},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Narrow(c.application));
        Started started = Start(c.application, "report " + Report().string() + " 0");
        EXPECT_FALSE(started.ok);
        EXPECT_EQ(started.error, c.error);
        EXPECT_EQ(started.info.hProcess, nullptr);
    }
    // Counts all children of the test process, so a child that another test in the same process
    // left unreaped would fail this one too.
    EXPECT_EQ(CountChildren(), 0);
    EXPECT_FALSE(fs::exists(Report())) << "a refused program ran";
}

// The program that runs is the file that was checked: a link swapped between
// a program inside the device and one outside never runs the outside one.
TEST_F(Processes, ALinkSwappedDuringTheStartNeverRunsAProgramOutsideTheDevice)
{
    // At least this many tries, and more (up to ten times as many) until one
    // got the inside file: a fast swapper can refuse many in a row.
    constexpr int kTries = 400;
    int inside = 0;
    int outside = 0;
    {
        // The relative target resolves to the installed program beside the link, the other one to
        // the program outside the device.
        LinkSwapper swapper(Windows() / "swap.exe", "fixture.exe", FIXTURE_PROGRAM);
        for (int attempt = 0; attempt < 10 * kTries && (attempt < kTries || inside == 0); ++attempt) {
            // Each attempt needs a clean start, since the report alone decides how it is counted.
            fs::remove(Report());
            Started started = Start(u"\\Windows\\swap.exe", "report " + Report().string() + " 0");
            if (!started.ok) {
                // A refusal is acceptable while the link changes, but only with an error that fits
                // a link leading outside or one that is not there at that moment.
                EXPECT_TRUE(started.error == ERROR_ACCESS_DENIED || started.error == ERROR_FILE_NOT_FOUND)
                    << started.error;
                continue;
            }
            // The report is complete only once the program has ended.
            WaitForSingleObject(started.info.hProcess, INFINITE);
            CloseHandle(started.info.hThread);
            CloseHandle(started.info.hProcess);
            const std::string report = ReadFile(Report());
            // Only a program that reports the inside path counts as inside. Anything else, even an
            // empty report, counts as outside, so doubtful runs fail the test.
            if (report.find("module: \\Windows\\fixture.exe\n") != std::string::npos)
                ++inside;
            else
                ++outside;
        }
    }
    EXPECT_EQ(outside, 0) << "a program outside the device ran";
    EXPECT_GT(inside, 0) << "the swap left no chance to start anything";
}

TEST_F(Processes, ArgumentsThatThePlatformDoesNotSupportAreRefused)
{
    SECURITY_ATTRIBUTES security{sizeof(SECURITY_ATTRIBUTES), nullptr, FALSE};
    // The literal's own terminator follows the written one, so the block ends in two nulls as an
    // environment block must, and is refused for being given, not for its form.
    char environment[] = "A=1\0";
    const LPCWSTR program = u"\\Windows\\fixture.exe";
    struct Case {
        const char* label;
        LPCWSTR application;
        LPSECURITY_ATTRIBUTES security;
        BOOL inherit;
        DWORD flags;
        LPVOID environment;
        LPCWSTR directory;
        DWORD error;
    };
    // Each row departs from an acceptable call in one argument only, so its error can be traced to
    // that argument. In the first row the command line is still passed, yet it does not stand in
    // for the missing program.
    const Case cases[] = {
        {"no program", nullptr, nullptr, FALSE, 0, nullptr, nullptr, ERROR_INVALID_PARAMETER},
        {"security", program, &security, FALSE, 0, nullptr, nullptr, ERROR_INVALID_PARAMETER},
        {"inheritance", program, nullptr, TRUE, 0, nullptr, nullptr, ERROR_INVALID_PARAMETER},
        {"environment", program, nullptr, FALSE, 0, environment, nullptr, ERROR_INVALID_PARAMETER},
        {"directory", program, nullptr, FALSE, 0, nullptr, u"\\", ERROR_INVALID_PARAMETER},
        {"suspended", program, nullptr, FALSE, 4, nullptr, nullptr, ERROR_NOT_SUPPORTED},
    };
    std::u16string line = Wide("report " + Report().string() + " 0");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        SetLastError(NO_ERROR);
        // The null record is not what gets these calls refused: the next test starts a program
        // without one.
        EXPECT_FALSE(CreateProcess(c.application, line.data(), c.security, nullptr, c.inherit, c.flags, c.environment,
                                   c.directory, nullptr, nullptr));
        EXPECT_EQ(GetLastError(), c.error);
    }
    EXPECT_EQ(CountChildren(), 0);
    EXPECT_FALSE(fs::exists(Report())) << "a refused program ran";
}

TEST_F(Processes, AProgramStartedWithoutARecordIsReaped)
{
    std::u16string line = Wide("report " + Report().string() + " 3");
    // Without a record the caller gets no handle to wait on or close, so the child has to be
    // reaped without its help.
    ASSERT_TRUE(CreateProcess(u"\\Windows\\fixture.exe", line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                              nullptr, nullptr));
    // The bound only ends the wait if the child is never reaped.
    for (int i = 0; i < 2000 && CountChildren() > 0; ++i)
        usleep(10000);
    // The loop above gives up after 2000 waits of 10 ms, about 20 seconds. A count of zero means
    // reaped and not merely ended, because CountChildren includes ended children.
    EXPECT_EQ(CountChildren(), 0) << "a child is left behind";
    EXPECT_TRUE(fs::exists(Report())) << "the program did not run";
}

TEST_F(Processes, ClosedAndForeignHandlesAreRefused)
{
    Started started = Start(u"\\Windows\\fixture.exe", "report " + Report().string() + " 0");
    ASSERT_TRUE(started.ok);
    WaitForSingleObject(started.info.hProcess, INFINITE);
    ASSERT_TRUE(CloseHandle(started.info.hProcess));
    int local = 0;
    // A handle that was valid until it was closed, null, a small number, and an address that is no
    // handle.
    const HANDLE handles[] = {started.info.hProcess, nullptr, reinterpret_cast<HANDLE>(1), &local};
    for (HANDLE handle : handles) {
        SCOPED_TRACE(handle);
        SetLastError(NO_ERROR);
        EXPECT_EQ(WaitForSingleObject(handle, 0), WAIT_FAILED);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
        DWORD status = 0;
        EXPECT_FALSE(GetExitCodeProcess(handle, &status));
        EXPECT_FALSE(TerminateProcess(handle, 1));
        EXPECT_FALSE(CloseHandle(handle));
    }
    // A thread handle is no process handle.
    DWORD status = 0;
    // Closing it successfully on the next line shows that the handle was still valid and was
    // refused only for its kind.
    EXPECT_FALSE(GetExitCodeProcess(started.info.hThread, &status));
    EXPECT_TRUE(CloseHandle(started.info.hThread));
}

// A program started with its standard input and output on pipes whose other
// ends the test keeps.
struct Piped {
    // The handles in started are plain values for the test to close, while the two pipe ends close
    // with this object. Resetting input earlier gives the program end of input.
    Started started;
    ce::UniqueFd input;
    ce::UniqueFd output;
};

// Swaps the test's own standard input and output for the pipes during the start, because the child
// takes over descriptors 0 and 1. If a pipe cannot be made, the result is an empty Piped whose ok
// is FALSE, which callers must check.
Piped StartPiped(const std::string& commandLine)
{
    int input[2], output[2];
    if (pipe2(input, O_CLOEXEC) != 0 || pipe2(output, O_CLOEXEC) != 0)
        return {};
    std::fflush(stdout);
    const int savedInput = dup(STDIN_FILENO);
    const int savedOutput = dup(STDOUT_FILENO);
    dup2(input[0], STDIN_FILENO);
    dup2(output[1], STDOUT_FILENO);
    // Members in braces are initialised from left to right, so the program is started before the
    // kept ends are wrapped.
    Piped piped{Start(u"\\Windows\\fixture.exe", commandLine), ce::UniqueFd(input[1]), ce::UniqueFd(output[0])};
    dup2(savedInput, STDIN_FILENO);
    dup2(savedOutput, STDOUT_FILENO);
    // The child's ends must not stay open here: a writer kept in the test would prevent ReadLine
    // from ever seeing the end of the output, and a reader kept here would let writes to a dead
    // program succeed.
    for (int fd : {savedInput, savedOutput, input[0], output[1]})
        close(fd);
    return piped;
}

// Ended means end of file or a failed read, Silent that no byte came in time.
enum class Reply { Line, Ended, Silent };

// The next line on fd, within a bound that only ends a failing wait.
Reply ReadLine(int fd, std::string& line)
{
    line.clear();
    for (;;) {
        pollfd readable{fd, POLLIN, 0};
        // The 20 seconds apply to each byte, not to the whole line. A closed pipe also wakes poll,
        // and the read below then returns 0.
        if (poll(&readable, 1, 20000) != 1)
            return Reply::Silent;
        char byte;
        // Reads single bytes so that nothing after the line break is taken from the pipe and lost
        // to the next call.
        const ssize_t got = read(fd, &byte, 1);
        // A last line without its line break counts as Ended, though its text stays in line.
        if (got <= 0)
            return Reply::Ended;
        if (byte == '\n')
            return Reply::Line;
        line += byte;
    }
}

// Whether the answering program answers a line: Ended once it and every
// other writer of its output are gone.
Reply Ask(const Piped& piped)
{
    const char ping[] = "ping\n";
    // The size less one leaves out the terminator, so 5 bytes are sent. A write that fails means
    // that nobody holds the reading end any more.
    if (write(piped.input.Get(), ping, sizeof ping - 1) != static_cast<ssize_t>(sizeof ping - 1))
        return Reply::Ended;
    std::string line;
    const Reply reply = ReadLine(piped.output.Get(), line);
    // Only an exact echo counts as an answer; any other line is treated like none.
    return reply == Reply::Line && line != "ping" ? Reply::Silent : reply;
}

// A program started by a process that ties its children to itself ends
// when that process is killed, even when a thread that ended started it; the
// children of other processes run on.
TEST_F(Processes, ProgramsTiedToTheirStarterEndWhenItIsKilled)
{
    struct Case {
        const char* starter;
        Reply afterStarterKilled;
    };
    const Case cases[] = {
        {"start tied", Reply::Ended},
        {"start tied thread", Reply::Ended},
        {"start own", Reply::Line},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.starter);
        Piped piped = StartPiped(c.starter);
        ASSERT_TRUE(piped.started.ok) << piped.started.error;
        std::string pid;
        // This line has to be read before the first Ask, which would otherwise take it for the
        // answer.
        ASSERT_EQ(ReadLine(piped.output.Get(), pid), Reply::Line);
        ASSERT_FALSE(pid.empty());
        EXPECT_EQ(Ask(piped), Reply::Line) << "the started program runs while its starter does";

        ASSERT_TRUE(TerminateProcess(piped.started.info.hProcess, 9));
        // Makes sure that the starter itself is gone, so a reply after this can only come from the
        // program it started.
        ASSERT_EQ(WaitForSingleObject(piped.started.info.hProcess, INFINITE), WAIT_OBJECT_0);
        EXPECT_EQ(Ask(piped), c.afterStarterKilled);
        // The one left running ends with its input.
        piped.input.Reset();
        std::string rest;
        // End of file needs every writer gone, so this also proves that no program outlives its
        // case.
        EXPECT_EQ(ReadLine(piped.output.Get(), rest), Reply::Ended);
        CloseHandle(piped.started.info.hThread);
        CloseHandle(piped.started.info.hProcess);
    }
}

// A program started with standard input, output or error closed finds them
// open on /dev/null, and its first line of output does not end it.
TEST_F(Processes, AProgramStartedWithStandardDescriptorsClosedRunsWithThemOnDevNull)
{
    // These strings are built before the fork, so that the child needs only system calls;
    // allocating there could hang if another thread held the heap's lock at that moment.
    const std::string program = (Windows() / "fixture.exe").string();
    const std::string report = Report().string();
    const std::string streams = (root_.path() / "streams.txt").string();
    const std::vector<std::vector<int>> cases = {{0, 1, 2}, {1}, {0, 2}};
    for (const std::vector<int>& closed : cases) {
        SCOPED_TRACE(::testing::PrintToString(closed));
        fs::remove(Report());
        std::string expected;
        for (int fd = 0; fd <= 2; ++fd) {
            const bool wasClosed = std::find(closed.begin(), closed.end(), fd) != closed.end();
            // With only 1 closed, the report must name the streams file for 0, /dev/null for 1 and
            // the streams file again for 2.
            expected += std::to_string(fd) + ": " + (wasClosed ? "/dev/null" : streams) + "\n";
        }
        // A plain fork is used because the descriptors have to be closed in the child alone, just
        // before the program starts.
        const pid_t pid = fork();
        if (pid == 0) {
            // The open ones on a file of the test's, not its terminal or log.
            const int file = open(streams.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
            for (int fd = 0; fd <= 2; ++fd)
                dup2(file, fd);
            // Must follow the loop above, which fills all three descriptors, whatever the test
            // process had there.
            for (int fd : closed)
                close(fd);
            execl(program.c_str(), program.c_str(), "descriptors", report.c_str(), static_cast<char*>(nullptr));
            // Reached only if execl fails. _exit skips the exit handlers and buffered output
            // copied from the test process, and 127 makes the status check below fail.
            _exit(127);
        }
        ASSERT_GT(pid, 0);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
        EXPECT_EQ(ReadFile(Report()), expected);
    }
}

} // namespace
