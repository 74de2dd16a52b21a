/*
 * Hands a closure to the windows' thread through its message queue and blocks the calling thread
 * until an eventfd reports the end. Both threads share ownership of one Job, so whichever lets go
 * last still finds it alive. The wait also ends on a hang-up, a stop or the time bound; the job is
 * then marked abandoned, and Step skips work it has not yet begun.
 */
#include "session/gui_runner.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

#include "base/unique_fd.h"
#include "windows/message_queue.h"

namespace ce::session {

namespace {

struct Job {
    std::function<void()> work;
    std::shared_ptr<ce::windows::MessageQueue> queue;
    bool whenIdle = false;
    // Written by the waiting thread and read by the windows' thread, hence atomic. It keeps work
    // from starting but does not interrupt it, so work may still be running when Abandoned is
    // returned.
    std::atomic<bool> abandoned{false};
    UniqueFd done{::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)};

    void Finish()
    {
        std::uint64_t one = 1;
        [[maybe_unused]] auto written = ::write(done.Get(), &one, sizeof(one));
    }
};

// Runs on the windows' thread; a job that waits for idleness sends itself
// again until the queue is empty, so posted messages and paints go first.
void Step(const std::shared_ptr<Job>& job)
{
    // Abandonment is tested first, so a job nobody waits for stops sending itself again even while
    // the queue stays busy.
    if (!job->abandoned && job->whenIdle && job->queue->Pending()) {
        job->queue->Send([job] { Step(job); });
        return;
    }
    if (!job->abandoned)
        job->work();
    job->Finish();
}

} // namespace

GuiRunner::GuiRunner(std::shared_ptr<ce::windows::MessageQueue> queue, int connection, int stop)
    : queue_(std::move(queue)), connection_(connection), stop_(stop)
{}

GuiRunner::Result GuiRunner::Run(std::function<void()> work, std::shared_ptr<ce::windows::MessageQueue> queue)
{
    return Start(std::move(work), queue ? std::move(queue) : queue_, false);
}

GuiRunner::Result GuiRunner::RunWhenIdle(std::function<void()> work)
{
    return Start(std::move(work), queue_, true);
}

GuiRunner::Result GuiRunner::Start(std::function<void()> work, std::shared_ptr<ce::windows::MessageQueue> queue,
                                   bool whenIdle)
{
    if (!queue)
        return Result::Abandoned;
    // A client that hung up while its request waited gets nothing done.
    pollfd client{connection_, POLLRDHUP, 0};
    if (::poll(&client, 1, 0) > 0 && client.revents)
        return Result::Abandoned;
    auto job = std::make_shared<Job>();
    if (!job->done)
        return Result::Abandoned;
    job->work = std::move(work);
    job->queue = queue;
    job->whenIdle = whenIdle;
    queue->Send([job] { Step(job); });

    auto deadline = std::chrono::steady_clock::now() + kLongestWait;
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            break;
        // The client hanging up or the session stopping ends the wait.
        pollfd entries[3] = {{job->done.Get(), POLLIN, 0}, {connection_, POLLRDHUP, 0}, {stop_, POLLIN, 0}};
        // The cast above truncates, so 1.4 ms left counts as 1; adding one makes poll sleep 2 ms
        // instead of waking just short of the deadline.
        int ready = ::poll(entries, 3, static_cast<int>(left.count()) + 1);
        if (ready < 0 && errno != EINTR)
            break;
        // Looked at before the hang-up and the stop, so work that finished at the same moment
        // still counts as done.
        if (entries[0].revents & POLLIN)
            return Result::Done;
        if (entries[1].revents || entries[2].revents)
            break;
    }
    job->abandoned = true;
    return Result::Abandoned;
}

} // namespace ce::session
