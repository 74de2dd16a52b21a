/*
 * Swaps a descriptor for an unlinked temporary file and later swaps it back, flushing the stdio
 * stream before each swap so that buffered text lands on the right side.
 */
#include "support/output_capture.h"

#include <cstdlib>
#include <stdexcept>
#include <unistd.h>

namespace testing_support {

OutputCapture::OutputCapture(int fd, std::FILE* stream) : fd_(fd), stream_(stream)
{
    std::fflush(stream_);
    char path[] = "/tmp/output-capture-XXXXXX";
    captureFd_ = mkstemp(path);
    if (captureFd_ < 0)
        throw std::runtime_error("cannot make a capture file");
    unlink(path);
    savedFd_ = dup(fd_);
    dup2(captureFd_, fd_);
}

OutputCapture::~OutputCapture()
{
    Finish();
}

std::string OutputCapture::Finish()
{
    // A savedFd_ of -1 marks a finished capture, so the destructor does nothing after an explicit
    // Finish.
    if (savedFd_ < 0)
        return {};
    std::fflush(stream_);
    dup2(savedFd_, fd_);
    close(savedFd_);
    savedFd_ = -1;
    std::string text;
    char buffer[4096];
    // Duplicated descriptors share one offset, which the writes have moved.
    lseek(captureFd_, 0, SEEK_SET);
    for (ssize_t n; (n = read(captureFd_, buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<std::size_t>(n));
    close(captureFd_);
    captureFd_ = -1;
    return text;
}

} // namespace testing_support
