/*
 * Puts a temporary file in place of descriptor 1, and in Finish puts the old one back and reads
 * the file. The flush before each switch keeps earlier stdio text out of the file and gets later
 * text into it.
 */
#include "support/stdout_capture.h"

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <unistd.h>

namespace testing_support {

StdoutCapture::StdoutCapture()
{
    std::fflush(stdout);
    char path[] = "/tmp/stdout-capture-XXXXXX";
    captureFd_ = mkstemp(path);
    if (captureFd_ < 0)
        throw std::runtime_error("cannot make a capture file");
    // The file lives on without a name until its last descriptor closes.
    unlink(path);
    savedFd_ = dup(STDOUT_FILENO);
    dup2(captureFd_, STDOUT_FILENO);
}

StdoutCapture::~StdoutCapture()
{
    Finish();
}

std::string StdoutCapture::Finish()
{
    if (savedFd_ < 0)
        return {};
    std::fflush(stdout);
    dup2(savedFd_, STDOUT_FILENO);
    close(savedFd_);
    savedFd_ = -1;
    std::string text;
    char buffer[4096];
    // Both descriptors share one file offset, which the writing left at the end.
    lseek(captureFd_, 0, SEEK_SET);
    for (ssize_t n; (n = read(captureFd_, buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<std::size_t>(n));
    close(captureFd_);
    captureFd_ = -1;
    return text;
}

} // namespace testing_support
