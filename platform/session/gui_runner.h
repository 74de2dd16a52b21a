#pragma once

#include <chrono>
#include <functional>
#include <memory>

namespace ce::windows {
class MessageQueue;
}

namespace ce::session {

// Carries work from the listener thread to the thread that owns the windows
// and waits for it, as long as the client still waits and the session runs.
class GuiRunner {
public:
    GuiRunner(std::shared_ptr<ce::windows::MessageQueue> queue, int connection, int stop);

    enum class Result { Done, Abandoned };
    // Runs the work on the queue's thread (the given queue, or the session's).
    Result Run(std::function<void()> work, std::shared_ptr<ce::windows::MessageQueue> queue = nullptr);
    // Runs the work once the queue holds no posted message and no paint.
    Result RunWhenIdle(std::function<void()> work);

    // The longest the listener waits for the windows' thread on one request.
    static constexpr std::chrono::seconds kLongestWait{30};

private:
    Result Start(std::function<void()> work, std::shared_ptr<ce::windows::MessageQueue> queue, bool whenIdle);

    std::shared_ptr<ce::windows::MessageQueue> queue_;
    int connection_;
    int stop_;
};

} // namespace ce::session
