#pragma once

#include <string>

namespace registry_test {

// Sends file descriptor 2 into a temporary file until Finish().
class StderrCapture {
public:
    StderrCapture();
    ~StderrCapture();
    StderrCapture(const StderrCapture&) = delete;
    StderrCapture& operator=(const StderrCapture&) = delete;

    // Restores standard error and returns what was written meanwhile.
    std::string Finish();

private:
    int savedFd_ = -1;
    int captureFd_ = -1;
};

} // namespace registry_test
