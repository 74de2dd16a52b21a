/*
 * Swaps file descriptor 2 for a temporary file and later puts it back, reading the file's
 * contents.
 */
#include "stderr_capture.h"

#include <cstdio>
#include <stdexcept>

#include <unistd.h>

namespace registry_test {

StderrCapture::StderrCapture()
{
    std::fflush(stderr);
    char path[] = "/tmp/stderr-capture-XXXXXX";
    captureFd_ = mkstemp(path);
    if (captureFd_ < 0)
        throw std::runtime_error("cannot make a capture file");
    // The open descriptor keeps the file alive, and nothing remains on disk afterwards.
    unlink(path);
    savedFd_ = dup(STDERR_FILENO);
    dup2(captureFd_, STDERR_FILENO);
}

StderrCapture::~StderrCapture()
{
    Finish();
}

std::string StderrCapture::Finish()
{
    // Already finished: this makes the destructor harmless after an explicit call.
    if (savedFd_ < 0)
        return {};
    std::fflush(stderr);
    dup2(savedFd_, STDERR_FILENO);
    close(savedFd_);
    savedFd_ = -1;
    std::string text;
    char buffer[4096];
    lseek(captureFd_, 0, SEEK_SET);
    for (ssize_t n; (n = read(captureFd_, buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<std::size_t>(n));
    close(captureFd_);
    captureFd_ = -1;
    return text;
}

} // namespace registry_test
