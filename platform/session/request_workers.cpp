/*
 * Jobs queue under one mutex and are taken from the front by a small pool of threads, started only
 * when the queue outgrows the idle ones. A thread handles its job with the mutex released and
 * passes the reply to the callback. Stopping lets the threads empty the queue before they are
 * joined.
 */
#include "session/request_workers.h"

#include <system_error>

#include "session/gui_runner.h"
#include "session/request_handlers.h"

namespace ce::session {

RequestWorkers::RequestWorkers(std::shared_ptr<ce::windows::MessageQueue> queue, int stop, Finished finished)
    : queue_(std::move(queue)), stop_(stop), finished_(std::move(finished))
{}

RequestWorkers::~RequestWorkers()
{
    Stop();
}

void RequestWorkers::Submit(std::uint64_t connection, int socket, std::vector<std::uint8_t> request)
{
    {
        std::lock_guard lock(mutex_);
        jobs_.push_back(Job{connection, socket, std::move(request)});
        // With one thread idle and one job still unclaimed, a second job makes 2 > 1 and starts
        // another thread.
        if (jobs_.size() > idle_ && threads_.size() < kMostWorkers) {
            try {
                threads_.emplace_back([this] { Work(); });
            } catch (const std::system_error&) {
                // The threads there are take it in turn; with none, it is
                // answered by nobody and closes.
                if (threads_.empty()) {
                    jobs_.pop_back();
                    finished_(connection, {});
                    return;
                }
            }
        }
    }
    wake_.notify_one();
}

void RequestWorkers::Work()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        ++idle_;
        wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
        --idle_;
        // The wait ends on an empty queue only when stopping, so jobs already queued are handled
        // first.
        if (jobs_.empty())
            return;
        Job job = std::move(jobs_.front());
        jobs_.pop_front();
        lock.unlock();
        GuiRunner runner(queue_, job.socket, stop_);
        auto reply = HandleRequest(job.request, runner);
        finished_(job.connection, std::move(reply));
        lock.lock();
    }
}

void RequestWorkers::Stop()
{
    std::vector<std::thread> threads;
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        threads.swap(threads_);
    }
    wake_.notify_all();
    // Joined without the mutex, which a worker needs to finish; a second call finds no threads.
    for (auto& thread : threads)
        thread.join();
}

} // namespace ce::session
