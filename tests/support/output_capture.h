#pragma once

#include <cstdio>
#include <string>

namespace testing_support {

// Redirects one of the process's output streams (its C stdio stream and its
// file descriptor) into a temporary file until Finish() or destruction.
class OutputCapture {
public:
    OutputCapture(int fd, std::FILE* stream);
    ~OutputCapture();
    OutputCapture(const OutputCapture&) = delete;
    OutputCapture& operator=(const OutputCapture&) = delete;

    // Restores the stream and returns everything written meanwhile.
    std::string Finish();

private:
    int fd_;
    std::FILE* stream_;
    int savedFd_ = -1;
    int captureFd_ = -1;
};

class StdoutCapture : public OutputCapture {
public:
    StdoutCapture() : OutputCapture(1, stdout) {}
};

class StderrCapture : public OutputCapture {
public:
    StderrCapture() : OutputCapture(2, stderr) {}
};

} // namespace testing_support
