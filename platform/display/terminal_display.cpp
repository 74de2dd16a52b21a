#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <optional>
#include <thread>
#include <vector>

#include "base/run_folder.h"
#include "base/unique_fd.h"
#include "base/utf16.h"
#include "display/display.h"
#include "display/run_command.h"
#include "display/shown_windows.h"
#include "display/terminal_guard.h"
#include "display/terminal_input.h"
#include "display/terminal_output.h"
#include "display/terminal_owners.h"
#include "display/terminal_picture.h"
#include "display/terminal_signals.h"
#include "drawing/text_record.h"
#include "style/metrics.h"
#include "windows/input.h"
#include "windows/message_queue.h"
#include "windows/program_close.h"
#include "windows/window_manager.h"

namespace ce::display {

namespace {

using Clock = ce::windows::MessageQueue::Clock;

// The screen goes out at most this often, however fast it changes.
constexpr auto kFrame = std::chrono::milliseconds(33);
// How often the terminal's owner, its foreground and its size are looked at
// where no event tells of a change: a program held back from a terminal that
// is not its run command's now, a terminal whose size signal cannot reach
// the program, an owner stack without inotify or pidfds.
constexpr auto kLook = std::chrono::seconds(1);

// The program's screen in a terminal: texts as text, the rest as blocks,
// only the cells that changed written, input read from the terminal while
// this program is the one in front of it.
class TerminalDisplay final : public Display {
public:
    TerminalDisplay(UniqueFd terminal, const termios& found, dev_t device)
        : terminal_(std::move(terminal)), wake_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)),
          runCommand_(RunCommand::FromEnvironment()), thread_(std::this_thread::get_id()),
          blocks_(ce::style::kScreenWidth, ce::style::kScreenHeight), output_(ColourDepthFromEnvironment())
    {
        if (auto folder = ce::PrepareRunFolder())
            owners_.emplace(*folder, device, found);
        guard_.emplace(terminal_.Get(), owners_ ? owners_->Original() : found);
        // The kernel signals the terminal's foreground group, which a program
        // whose terminal this is joins while it is in front; a run command
        // passes the signal on to programs in a session of their own.
        sizeSignalled_ = ::tcgetpgrp(terminal_.Get()) >= 0 || runCommand_.has_value();
        ce::gdi::SetTextRecording(true);
        queue_ = ce::windows::MessageQueue::ForCurrentThread();
        queue_->SetExternalWait([this](auto deadline) { Wait(deadline); }, [this] { Wake(); }, [this] { Pump(); });
        Check();
    }

    ~TerminalDisplay() override
    {
        // The hooks hold `this`, so they are removed before anything they use goes away.
        queue_->SetExternalWait(nullptr, nullptr, nullptr);
        guard_.reset();
        owners_.reset();
        ce::gdi::SetTextRecording(false);
    }

    void Present(HWND) override
    {
        // The flag is set before the wake, so that a Wait that wakes finds it. Which window was
        // presented doesn't matter: Flush composes them all.
        presented_.store(true, std::memory_order_release);
        Wake();
    }

    const char* Name() const override { return "terminal"; }

private:
    void Wake()
    {
        // The display thread can't be asleep in poll while it runs this, so it needs no wake.
        if (std::this_thread::get_id() == thread_)
            return;
        // An eventfd adds up what is written, so many wakes before the next read end in one.
        std::uint64_t one = 1;
        [[maybe_unused]] auto wrote = ::write(wake_.Get(), &one, sizeof one);
    }

    bool InFront() const { return guard_->Entered(); }

    // Runs `write` only while no other program of the device has taken
    // the terminal since this one did, and keeps any from taking it
    // meanwhile.
    bool WhileInFront(const std::function<void()>& write)
    {
        if (!owners_) {
            write();
            return true;
        }
        return owners_->WhileInFront(write);
    }

    // Whether the terminal's input is this program's to read: its process
    // group is the terminal's foreground one, or, for a program in a
    // session of its own, its run command's is.
    bool InForeground() const
    {
        const pid_t group = ::tcgetpgrp(terminal_.Get());
        if (group >= 0)
            return group == ::getpgrp();
        if (runCommand_)
            return runCommand_->InForeground();
        return true;
    }

    bool NeedsLooking() const
    {
        if (gone_)
            return false;
        return heldBack_ || !sizeSignalled_ || (owners_ && owners_->NeedsLooking()) ||
               (runCommand_ && runCommand_->Fd() < 0);
    }

    void Pump()
    {
        flushWanted_ = true;
        auto now = Clock::now();
        if (now - lastWait_ < kFrame || now < nextFrame_)
            return;
        Gather(0);
        if (NeedsLooking() && Clock::now() >= nextLook_)
            Check();
        Flush();
    }

    void Wait(Clock::time_point deadline)
    {
        bool wanted = flushWanted_ || presented_.load(std::memory_order_acquire);
        if (wanted && Clock::now() >= nextFrame_) {
            Flush();
            wanted = false;
        }
        auto until = deadline;
        if (wanted)
            until = std::min(until, nextFrame_);
        if (NeedsLooking())
            until = std::min(until, nextLook_);
        auto left = std::chrono::ceil<std::chrono::milliseconds>(until - Clock::now()).count();
        Gather(static_cast<int>(std::clamp<long long>(left, 0, 1 << 30)));
        if (NeedsLooking() && Clock::now() >= nextLook_)
            Check();
        lastWait_ = Clock::now();
    }

    // Waits up to `timeout` ms for what this display hears of: a wake, the
    // run command's end, the terminal's signals, a change of its owners,
    // and input while this program is in front; then acts on what came.
    void Gather(int timeout)
    {
        std::vector<pollfd> fds{{wake_.Get(), POLLIN, 0}};
        auto watch = [&](int fd) {
            fds.push_back({fd, POLLIN, 0});
            return fds.size() - 1;
        };
        const std::size_t none = 0;
        const std::size_t ended = runCommand_ && !gone_ && runCommand_->Fd() >= 0 ? watch(runCommand_->Fd()) : none;
        const std::size_t signalled = signals_.Fd() >= 0 ? watch(signals_.Fd()) : none;
        const std::size_t ownersFrom = fds.size();
        if (owners_)
            for (int fd : owners_->ChangeFds())
                watch(fd);
        const std::size_t ownersTo = fds.size();
        const std::size_t input = InFront() ? watch(terminal_.Get()) : none;
        if (::poll(fds.data(), fds.size(), timeout) <= 0)
            return;
        if (fds[0].revents & POLLIN) {
            std::uint64_t value;
            [[maybe_unused]] auto got = ::read(wake_.Get(), &value, sizeof value);
        }
        if (ended != none && fds[ended].revents) {
            RunCommandGone();
            return;
        }
        bool look = false;
        if (signalled != none && fds[signalled].revents) {
            signals_.Take();
            look = true;
        }
        for (std::size_t i = ownersFrom; i < ownersTo; ++i)
            look = look || fds[i].revents != 0;
        if (look) {
            if (owners_)
                owners_->TakeChanges();
            Check();
        }
        if (input != none && fds[input].revents)
            ReadIfStillInFront();
    }

    // Whether this program owns the terminal now, and the terminal's size.
    void Check()
    {
        nextLook_ = Clock::now() + kLook;
        if (gone_)
            return;
        if (runCommand_ && runCommand_->Gone()) {
            RunCommandGone();
            return;
        }
        const bool foreground = InForeground();
        if (guard_->Entered()) {
            if (owners_ && !owners_->HoldsTurn()) {
                // Another program has taken the terminal since this one drew
                // (and may have given it back already): its picture is gone.
                guard_->Abandon();
            } else if (!foreground) {
                // The shell has the terminal now.
                guard_->Leave();
            }
        }
        heldBack_ = !foreground;
        if (!guard_->Entered() && foreground && (!owners_ || owners_->InFront())) {
            auto enter = [&] { return guard_->Enter(); };
            if (!(owners_ ? owners_->Take(enter) : enter()))
                return;
            output_.Forget();
            composeWanted_ = true;
            flushWanted_ = true;
        }
        winsize size{};
        int cols = 80, rows = 24;
        if (::ioctl(terminal_.Get(), TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && size.ws_row > 0) {
            cols = size.ws_col;
            rows = size.ws_row;
        }
        if (cols != cols_ || rows != rows_) {
            cols_ = cols;
            rows_ = rows;
            output_.Forget();
            composeWanted_ = true;
            flushWanted_ = true;
        }
    }

    // Input waiting on the terminal is this program's only while it is still
    // in front: the owner stack and the terminal's foreground are looked at
    // again first, since a program that took the terminal over, or the shell
    // that has it back, waits for these bytes.
    void ReadIfStillInFront()
    {
        pollfd ready{terminal_.Get(), POLLIN, 0};
        if (::poll(&ready, 1, 0) <= 0)
            return;
        Check();
        if (InFront())
            Read();
    }

    void Read()
    {
        char buffer[4096];
        // Reads until nothing is left, which relies on the descriptor being non-blocking. End of
        // file, or an error other than EINTR and EAGAIN, means the terminal is gone.
        for (;;) {
            ssize_t got = ::read(terminal_.Get(), buffer, sizeof buffer);
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0 && errno == EAGAIN)
                return;
            if (got <= 0) {
                HungUp();
                return;
            }
            for (const TerminalInput& input : parser_.Feed(std::string_view(buffer, static_cast<std::size_t>(got))))
                Handle(input);
        }
    }

    // The terminal went away (a dropped connection): the program ends as
    // when its screen is closed.
    void HungUp()
    {
        if (gone_)
            return;
        gone_ = true;
        guard_->Abandon();
        End();
    }

    // The run command this program lives for has ended, however it ended:
    // the terminal goes back as on a normal end, at once, before the shell
    // that ran the command writes its prompt, and the program ends.
    void RunCommandGone()
    {
        if (gone_)
            return;
        gone_ = true;
        guard_->Leave();
        End();
    }

    void End()
    {
        queue_->Send([] {
            // A program without a window to close ends as the run command's
            // own end would end it.
            if (!ce::windows::CloseProgram())
                ::raise(SIGTERM);
        });
    }

    std::optional<POINT> PointOf(int col, int row) const
    {
        // Looks in the cells painted last, so a click means what the user saw. They may be empty
        // before the first Flush or of an older size, hence the bounds. With 80 columns, column 5
        // of row 2 is cell 165.
        if (col < 0 || row < 0 || col >= cells_.cols || row >= cells_.rows)
            return std::nullopt;
        POINT point = cells_.points[static_cast<std::size_t>(row * cells_.cols + col)];
        if (point.x < 0)
            return std::nullopt;
        return point;
    }

    void Handle(const TerminalInput& input)
    {
        using Kind = TerminalInput::Kind;
        switch (input.kind) {
        case Kind::Press:
            // A press outside the picture leaves the pen up, so the drag and release that follow
            // it are dropped too.
            if (auto point = PointOf(input.col, input.row)) {
                penDown_ = true;
                pen_ = *point;
                ce::windows::PostPointerMessage(WM_LBUTTONDOWN, pen_);
            }
            break;
        case Kind::Drag:
            if (penDown_) {
                // Off the picture the pen stays at its last point; a release there still sends its
                // button-up, so no window is left with the pen down.
                pen_ = PointOf(input.col, input.row).value_or(pen_);
                ce::windows::PostPointerMessage(WM_MOUSEMOVE, pen_);
            }
            break;
        case Kind::Release:
            if (penDown_) {
                penDown_ = false;
                pen_ = PointOf(input.col, input.row).value_or(pen_);
                ce::windows::PostPointerMessage(WM_LBUTTONUP, pen_);
            }
            break;
        case Kind::Wheel:
            if (auto point = PointOf(input.col, input.row))
                ce::windows::PostWheelMessage(*point, input.turn * WHEEL_DELTA);
            break;
        case Kind::Key:
            Key(input);
            break;
        case Kind::Text:
            Text(input.ch);
            break;
        }
    }

    static void Press(UINT key, bool down, bool alt)
    {
        UINT message = ce::windows::KeyMessageFor(key, down);
        if (alt)
            message = down ? WM_SYSKEYDOWN : WM_SYSKEYUP;
        ce::windows::PostKeyMessage(message, key);
    }

    // A terminal sends a key once, held modifiers with it: each goes down
    // and up around it.
    static void Key(const TerminalInput& input)
    {
        // Modifiers go up in the reverse order of going down. Ctrl+Shift+F1 gives Ctrl, Shift and
        // F1 down, then F1, Shift and Ctrl up.
        if (input.ctrl)
            Press(VK_CONTROL, true, input.alt);
        if (input.shift)
            Press(VK_SHIFT, true, input.alt);
        if (input.alt)
            Press(VK_MENU, true, true);
        Press(input.key, true, input.alt);
        Press(input.key, false, input.alt);
        if (input.alt)
            Press(VK_MENU, false, true);
        if (input.shift)
            Press(VK_SHIFT, false, input.alt);
        if (input.ctrl)
            Press(VK_CONTROL, false, input.alt);
    }

    // Typed text: letters, digits and space as their keys with the
    // character posted apart, other characters as characters alone.
    static void Text(char32_t ch)
    {
        UINT key = 0;
        if (ch >= U'a' && ch <= U'z')
            key = static_cast<UINT>(ch - U'a' + 'A');
        else if ((ch >= U'A' && ch <= U'Z') || (ch >= U'0' && ch <= U'9') || ch == U' ')
            key = static_cast<UINT>(ch);
        if (key != 0)
            ce::windows::PostKeyMessage(WM_KEYDOWN, key, ce::windows::kCharacterPostedApart);
        if (ch < 0x10000) {
            ce::windows::PostKeyMessage(WM_CHAR, static_cast<UINT>(ch));
        } else {
            const ce::utf16::Pair pair = ce::utf16::PairOf(ch);
            ce::windows::PostKeyMessage(WM_CHAR, pair.lead);
            ce::windows::PostKeyMessage(WM_CHAR, pair.trail);
        }
        if (key != 0)
            ce::windows::PostKeyMessage(WM_KEYUP, key);
    }

    void Flush()
    {
        nextFrame_ = Clock::now() + kFrame;
        flushWanted_ = false;
        bool presented = presented_.exchange(false, std::memory_order_acq_rel);
        if (!InFront())
            return;
        std::vector<Placed> shown = ShownWindows();
        if (presented || composeWanted_ || shown != placed_) {
            composeWanted_ = false;
            placed_ = std::move(shown);
            auto texts = ComposeScreenTexts(blocks_);
            cells_ = PaintTerminal(blocks_, texts, cols_, rows_);
            if (!utf8_)
                LimitToAscii(cells_);
            const std::string bytes = output_.Update(cells_);
            if (!WhileInFront([&] { guard_->Write(bytes); })) {
                // Taken over since the last look: this frame never shows,
                // and once the terminal is this program's again the whole
                // screen goes out.
                guard_->Abandon();
                Check();
            }
        }
    }

    UniqueFd terminal_;
    UniqueFd wake_;
    std::optional<RunCommand> runCommand_;
    TerminalSignals signals_;
    std::optional<TerminalOwners> owners_;
    std::optional<TerminalGuard> guard_;
    std::shared_ptr<ce::windows::MessageQueue> queue_;
    std::thread::id thread_;

    ce::gdi::Surface blocks_; // the composed screen without its texts
    TerminalCells cells_;     // what the terminal shows
    TerminalOutput output_;
    TerminalInputParser parser_;
    std::vector<Placed> placed_;
    int cols_ = 0;
    int rows_ = 0;
    bool utf8_ = LocaleIsUtf8(); // half blocks only where the terminal's characters are UTF-8
    bool penDown_ = false;
    POINT pen_{};
    bool gone_ = false;
    bool heldBack_ = false;      // in front of the owners, yet not of the terminal
    bool sizeSignalled_ = false; // whether SIGWINCH reaches this program

    std::atomic<bool> presented_{false};
    bool flushWanted_ = false;
    bool composeWanted_ = true;
    Clock::time_point nextFrame_{};
    Clock::time_point nextLook_{};
    Clock::time_point lastWait_{};
};

// The terminal device an fd stands for. A terminal opened as /dev/tty is
// the controlling terminal, yet its status is /dev/tty's own: the kernel
// says which terminal it is.
std::optional<dev_t> TerminalDevice(int fd)
{
    unsigned int device = 0;
    if (::ioctl(fd, TIOCGDEV, &device) == 0)
        return static_cast<dev_t>(device);
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISCHR(status.st_mode))
        return std::nullopt;
    return status.st_rdev;
}

} // namespace

std::unique_ptr<Display> MakeTerminalDisplay()
{
    // The terminal by name, so that standard output may go to a log.
    const char* named = std::getenv("CE_TERMINAL");
    const char* path = named && *named ? named : "/dev/tty";
    UniqueFd terminal(::open(path, O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK));
    if (terminal.Get() < 0 || !::isatty(terminal.Get()))
        return nullptr;
    termios found{};
    const std::optional<dev_t> device = TerminalDevice(terminal.Get());
    if (::tcgetattr(terminal.Get(), &found) != 0 || !device)
        return nullptr;
    // What the program prints to the terminal it draws into would land in
    // the middle of its screen: it goes nowhere instead.
    for (int fd : {STDOUT_FILENO, STDERR_FILENO})
        if (::isatty(fd) && TerminalDevice(fd) == device) {
            UniqueFd null(::open("/dev/null", O_WRONLY | O_CLOEXEC));
            if (null.Get() >= 0)
                ::dup2(null.Get(), fd);
        }
    return std::make_unique<TerminalDisplay>(std::move(terminal), found, *device);
}

} // namespace ce::display
