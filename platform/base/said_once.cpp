/*
 * Prints a line on standard error at its first coming only, remembering lines in one process-wide
 * set under a mutex.
 */
#include "base/said_once.h"

#include <cstdio>
#include <mutex>
#include <set>

namespace ce {
namespace {

struct Said {
    std::mutex mutex;
    std::set<std::string> lines;
};

Said& SaidLines()
{
    static Said said;
    return said;
}

} // namespace

void SayOnce(const std::string& line)
{
    Said& said = SaidLines();
    std::lock_guard lock(said.mutex);
    // insert's second is true only for a new line.
    if (said.lines.insert(line).second)
        std::fprintf(stderr, "%s\n", line.c_str());
}

void ForgetSaidForTesting()
{
    Said& said = SaidLines();
    std::lock_guard lock(said.mutex);
    said.lines.clear();
}

} // namespace ce
