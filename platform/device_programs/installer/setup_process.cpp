/*
 * Runs one entry point of a setup library in a child process and turns what happens there into a
 * number or an error text. SetupProcess::Call forks and executes the helper; RunSetupEntry, on the
 * other side, loads the library, calls the entry point and writes to a pipe. The two share a text
 * protocol whose first word is answer, missing or unloadable, so they must be changed together.
 * Call collects the text while it waits for the child, then judges the text first and the exit
 * status second.
 */
#include "device_programs/installer/setup_process.h"

#include <fcntl.h>
#include <linux/close_range.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include <ce_setup.h>
#include <windows.h>

#include "base/text_convert.h"
#include "base/unique_fd.h"
#include "registry/store_failures.h"

namespace ce::installer {
namespace {

constexpr int kAnswerFd = 3;
// Limits the text kept, though not exactly: a read is appended whole while the text is shorter
// than this, so it can reach 4095 + 512 = 4607 bytes.
constexpr std::size_t kMaxAnswer = 4096;
constexpr char16_t kInstallFolder[] = u"\\Windows";

// Between fork and exec only async-signal-safe calls: the installer may have
// threads whose locks the child would never see released.
[[noreturn]] void StartHelper(int answer, pid_t installer, char* const* argv)
{
    // dup2 onto the same number changes nothing and would leave close-on-exec set, so the flag is
    // cleared by hand here. A real dup2 copy comes without the flag.
    if (answer == kAnswerFd)
        fcntl(answer, F_SETFD, 0);
    else if (dup2(answer, kAnswerFd) != kAnswerFd)
        _exit(127);
    // Gone with the installer, so a library left running never meets the
    // next installer's recovery.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // If the installer ended before prctl took effect, no death signal would come; a different
    // parent shows that this happened.
    if (getppid() != installer)
        _exit(127);
    // Ignored signals and the signal mask survive exec, so both are reset for the helper. SIGKILL
    // and SIGSTOP cannot be changed.
    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    for (int signal = 1; signal < NSIG; ++signal)
        if (signal != SIGKILL && signal != SIGSTOP)
            sigaction(signal, &standard, nullptr);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    // The device lock and every other descriptor stay with the installer.
    syscall(SYS_close_range, kAnswerFd + 1u, ~0u, CLOSE_RANGE_CLOEXEC);
    // execv returns only when it fails; status 127 then tells Call that the helper did not start.
    execv(argv[0], argv);
    _exit(127);
}

// Whole seconds are written without a fraction: 5000 ms gives "5 s" and 1500 ms gives "1.5 s".
std::string Seconds(std::chrono::milliseconds bound)
{
    const long long count = bound.count();
    if (count % 1000 == 0)
        return std::to_string(count / 1000) + " s";
    char text[32];
    std::snprintf(text, sizeof text, "%.1f s", static_cast<double>(count) / 1000.0);
    return text;
}

enum class Reading { Nothing, Read, Closed };

// Reads what the answer pipe holds, waiting at most timeoutMs for it.
Reading ReadAnswer(int fd, std::string& answer, int timeoutMs)
{
    pollfd ready{fd, POLLIN, 0};
    if (poll(&ready, 1, timeoutMs) <= 0)
        return Reading::Nothing;
    char buffer[512];
    const ssize_t got = read(fd, buffer, sizeof buffer);
    // Beyond the limit, bytes are still taken from the pipe and dropped, so a long writer does not
    // block on a full pipe.
    if (got > 0 && answer.size() < kMaxAnswer)
        answer.append(buffer, static_cast<std::size_t>(got));
    return got == 0 ? Reading::Closed : Reading::Read;
}

struct Ending {
    std::string answer;
    int status = 0;       // as waitpid gives it
    bool stopped = false; // killed at the bound
};

// Waits for the setup process to end, reading its answer as it comes, and
// kills it at the bound.
Ending WaitForEnd(pid_t pid, int answerFd, std::chrono::milliseconds bound)
{
    Ending ending;
    const auto deadline = std::chrono::steady_clock::now() + bound;
    bool open = true;
    for (;;) {
        // Does not block, because the same loop must also empty the pipe and watch the deadline.
        const pid_t waited = waitpid(pid, &ending.status, WNOHANG);
        if (waited == pid || (waited < 0 && errno != EINTR))
            break;
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0) {
            kill(pid, SIGKILL);
            ending.stopped = true;
            // The killed child must still be reaped, or it would stay as a zombie and its status
            // would be unknown.
            while (waitpid(pid, &ending.status, 0) < 0 && errno == EINTR) {
            }
            break;
        }
        // Rounds last at most 20 ms, so the child's end is noticed soon even if something else
        // holds the pipe open. With 7 ms left, the wait is 7 ms.
        const int wait = static_cast<int>(std::min<long long>(left, 20));
        // A closed pipe makes poll return at once, so from then on the loop merely sleeps instead
        // of spinning.
        if (open)
            open = ReadAnswer(answerFd, ending.answer, wait) != Reading::Closed;
        else
            poll(nullptr, 0, wait);
    }
    // An answer written just before the end may not have been read yet.
    while (open && ReadAnswer(answerFd, ending.answer, 0) == Reading::Read) {
    }
    return ending;
}

std::string EntryText(EntryPoint entry)
{
    return entry == EntryPoint::Check ? "loading the setup library" : EntryPointName(entry);
}

void Answer(std::string_view line)
{
    // The newline marks the line as complete; Call ignores an answer that lacks it.
    const std::string text = std::string(line) + "\n";
    ssize_t wrote;
    do {
        wrote = write(kAnswerFd, text.data(), text.size());
    } while (wrote < 0 && errno == EINTR);
}

} // namespace

// These names go into the journal's marks as well as into error texts. TakingBackCalls looks them
// up there, so a changed name would no longer match a journal already written.
const char* EntryPointName(EntryPoint entry)
{
    switch (entry) {
    case EntryPoint::Check:
        return "Check";
    case EntryPoint::InstallInit:
        return "Install_Init";
    case EntryPoint::InstallExit:
        return "Install_Exit";
    case EntryPoint::UninstallInit:
        return "Uninstall_Init";
    case EntryPoint::UninstallExit:
        return "Uninstall_Exit";
    }
    return "";
}

Expected<long> SetupProcess::Call(const std::u16string& library, EntryPoint entry, bool previouslyInstalled) const
{
    // Built before the fork, since the child may not allocate memory. argv points into these
    // strings, and their order is the one RunSetupEntry reads; InstallInit, for example, is passed
    // as "1".
    const std::vector<std::string> arguments{helper_.string(), kSetupEntryOption, ToUtf8(library),
                                             std::to_string(static_cast<int>(entry)), previouslyInstalled ? "1" : "0"};
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0)
        return Failure("the setup library cannot be run: " + std::string(std::strerror(errno)));
    UniqueFd reading(ends[0]);
    UniqueFd writing(ends[1]);
    std::fflush(nullptr);
    const pid_t installer = getpid();
    const pid_t pid = fork();
    if (pid < 0)
        return Failure("the setup library cannot be run: " + std::string(std::strerror(errno)));
    if (pid == 0)
        StartHelper(writing.Get(), installer, argv.data());
    // While the installer held its own write end, the pipe would never report that it was closed.
    writing.Reset();

    const Ending ending = WaitForEnd(pid, reading.Get(), bound_);
    const std::string& answer = ending.answer;
    const int status = ending.status;
    const bool stopped = ending.stopped;

    const auto newline = answer.find('\n');
    const std::string line = answer.substr(0, newline);
    // A second line, after an answer, names what the registry's store said.
    const std::string next = newline != std::string::npos ? answer.substr(newline + 1) : std::string();
    const auto nextEnd = next.find('\n');
    // Tested before the plain answer, because both begin with the same line. "answer 0" followed
    // by "registry X" is a failure that names X: the prefix has 9 characters, and the length stops
    // short of the newline.
    if (newline != std::string::npos && line.starts_with("answer ") && nextEnd != std::string::npos &&
        next.starts_with("registry "))
        return Failure(EntryText(entry) + " could not write the registry (" + next.substr(9, nextEnd - 9) + ")");
    if (newline != std::string::npos && line.starts_with("answer "))
        return std::strtol(line.c_str() + 7, nullptr, 10);
    if (newline != std::string::npos && line.starts_with("missing "))
        return Failure("the setup library lacks the entry points " + line.substr(8));
    if (newline != std::string::npos && line.starts_with("unloadable ")) {
        const long error = std::strtol(line.c_str() + 11, nullptr, 10);
        return Failure(error == ERROR_TOO_MANY_OPEN_FILES
                           ? "the setup library cannot be loaded: Too many open files"
                           : "the setup library cannot be loaded (error " + line.substr(11) + ")");
    }
    // Reached when no complete, known line came, so a finished answer counts even if the process
    // was killed afterwards. This test precedes the signal test because the kill at the bound also
    // shows as a signal.
    if (stopped)
        return Failure(EntryText(entry) + " did not return within " + Seconds(bound_) + " and was stopped");
    if (WIFSIGNALED(status))
        return Failure(EntryText(entry) + " crashed: signal " + std::to_string(WTERMSIG(status)) + " (" +
                       strsignal(WTERMSIG(status)) + ")");
    // Only Check reads 127 as a failed start; with another entry point it is reported as an exit
    // status like the rest.
    if (WIFEXITED(status) && WEXITSTATUS(status) == 127 && entry == EntryPoint::Check)
        return Failure("the setup library cannot be run: " + helper_.string() + " does not start");
    if (WIFEXITED(status))
        return Failure(EntryText(entry) + " ended the setup process with exit(" + std::to_string(WEXITSTATUS(status)) +
                       ") and did not return");
    return Failure(EntryText(entry) + " ended without an answer");
}

int RunSetupEntry(int argc, char** argv)
{
    // Programs the library starts must not keep the answer open.
    fcntl(kAnswerFd, F_SETFD, FD_CLOEXEC);
    // The program, the option, the library, the entry number and the flag make five.
    if (argc != 5)
        return 2;
    const std::u16string library = ToUtf16(argv[2]);
    const auto entry = static_cast<EntryPoint>(std::atoi(argv[3]));
    const BOOL previouslyInstalled = std::string_view(argv[4]) == "1" ? TRUE : FALSE;

    HMODULE module = LoadLibrary(library.c_str());
    if (module == nullptr) {
        Answer("unloadable " + std::to_string(GetLastError()));
        return 0;
    }
    std::string missing;
    // Collects the names instead of stopping at the first, so one message lists all that are
    // lacking.
    auto find = [&](const char16_t* name) {
        FARPROC address = GetProcAddress(module, name);
        if (address == nullptr)
            missing += (missing.empty() ? "" : ", ") + ToUtf8(name);
        return address;
    };
    auto installInit = reinterpret_cast<LPFN_INSTALL_INIT>(find(u"Install_Init"));
    auto installExit = reinterpret_cast<LPFN_INSTALL_EXIT>(find(u"Install_Exit"));
    auto uninstallInit = reinterpret_cast<LPFN_UNINSTALL_INIT>(find(u"Uninstall_Init"));
    auto uninstallExit = reinterpret_cast<LPFN_UNINSTALL_EXIT>(find(u"Uninstall_Exit"));
    if (!missing.empty()) {
        Answer("missing " + missing);
        return 0;
    }
    long answer = 0;
    // Comes after loading and just before the call, so that a failure found below belongs to the
    // entry point.
    ce::registry::ForgetStoreFailures();
    switch (entry) {
    // The answer stays 0, so a library that loads with all its entry points reports "answer 0".
    case EntryPoint::Check:
        break;
    case EntryPoint::InstallInit:
        answer = installInit(nullptr, TRUE, previouslyInstalled, kInstallFolder);
        break;
    case EntryPoint::InstallExit:
        answer = installExit(nullptr, kInstallFolder, 0, 0, 0, 0, 0);
        break;
    case EntryPoint::UninstallInit:
        answer = uninstallInit(nullptr, kInstallFolder);
        break;
    case EntryPoint::UninstallExit:
        answer = uninstallExit(nullptr);
        break;
    }
    // _exit does not flush stdio, so output the library has buffered would otherwise be lost.
    std::fflush(nullptr);
    // One write, so that the answer is read whole or not at all.
    std::string lines = "answer " + std::to_string(answer);
    if (const auto failure = ce::registry::FirstStoreFailure())
        lines += "\nregistry " + ce::registry::FailureWords(*failure);
    Answer(lines);
    // The library's own clean-up at exit is not the installer's business.
    _exit(0);
}

} // namespace ce::installer
