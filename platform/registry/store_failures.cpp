/*
 * Keeps one failure per process, the first noted since the last reset, behind a mutex that noting,
 * reading and clearing share.
 */
#include "registry/store_failures.h"

#include <algorithm>
#include <mutex>
#include <string_view>

namespace ce::registry {
namespace {

struct Noted {
    std::mutex mutex;
    std::optional<Error> first;
};

Noted& State()
{
    static Noted noted;
    return noted;
}

} // namespace

void NoteStoreFailure(const Error& failure)
{
    Noted& noted = State();
    const std::lock_guard lock(noted.mutex);
    if (!noted.first)
        noted.first = failure;
}

std::optional<Error> FirstStoreFailure()
{
    Noted& noted = State();
    const std::lock_guard lock(noted.mutex);
    // The copy is made before the lock is released, so a later reset cannot change what the caller
    // holds.
    return noted.first;
}

void ForgetStoreFailures()
{
    Noted& noted = State();
    const std::lock_guard lock(noted.mutex);
    noted.first.reset();
}

std::string FailureWords(const Error& failure)
{
    std::string text = failure.message;
    if (text.empty())
        return "error " + std::to_string(failure.code);
    std::replace(text.begin(), text.end(), '\n', ' ');
    constexpr std::string_view kLabel = "registry: ";
    // Only a leading label is cut: "registry: a.db: disk full" becomes "a.db: disk full".
    if (text.starts_with(kLabel))
        text.erase(0, kLabel.size());
    return text;
}

} // namespace ce::registry
