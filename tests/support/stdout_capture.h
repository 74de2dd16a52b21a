#pragma once

#include <string>

namespace testing_support {

// Redirects the process's standard output (C stdio and file descriptor 1)
// into a temporary file until Finish() or destruction.
class StdoutCapture {
public:
    StdoutCapture();
    ~StdoutCapture();
    StdoutCapture(const StdoutCapture&) = delete;
    StdoutCapture& operator=(const StdoutCapture&) = delete;

    // Restores standard output and returns everything written meanwhile.
    std::string Finish();

private:
    int savedFd_ = -1;
    int captureFd_ = -1;
};

} // namespace testing_support
