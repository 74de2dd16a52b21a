/*
 * Starts a program through posix_spawn and reports either its pid or the error number. Two small
 * owners hold the file actions and the attributes for the length of one call, so every early
 * return releases them. Spawn fills both in before it builds the argument array, because
 * posix_spawn reads everything at once.
 */
#include "programs/spawn.h"

#include <signal.h>
#include <spawn.h>

#include <cerrno>

extern char** environ;

namespace ce::programs {
namespace {

class FileActions {
public:
    FileActions() { ok_ = posix_spawn_file_actions_init(&actions_) == 0; }
    ~FileActions()
    {
        // Only an object whose init succeeded may be destroyed.
        if (ok_)
            posix_spawn_file_actions_destroy(&actions_);
    }
    FileActions(const FileActions&) = delete;
    FileActions& operator=(const FileActions&) = delete;

    bool ok() const { return ok_; }
    posix_spawn_file_actions_t* get() { return &actions_; }

private:
    posix_spawn_file_actions_t actions_;
    bool ok_ = false;
};

class Attributes {
public:
    Attributes() { ok_ = posix_spawnattr_init(&attributes_) == 0; }
    ~Attributes()
    {
        if (ok_)
            posix_spawnattr_destroy(&attributes_);
    }
    Attributes(const Attributes&) = delete;
    Attributes& operator=(const Attributes&) = delete;

    bool ok() const { return ok_; }
    posix_spawnattr_t* get() { return &attributes_; }

private:
    posix_spawnattr_t attributes_;
    bool ok_ = false;
};

} // namespace

Spawned Spawn(const std::filesystem::path& file, const std::vector<std::string>& arguments)
{
    FileActions actions;
    Attributes attributes;
    if (!actions.ok() || !attributes.ok())
        return Spawned{-1, ENOMEM};
    // Descriptors the caller opened without close-on-exec stay with it.
    if (int error = posix_spawn_file_actions_addclosefrom_np(actions.get(), 3))
        return Spawned{-1, error};
    // An empty mask unblocks every signal, and the full set names those that go back to their
    // default action.
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    if (int error = posix_spawnattr_setsigmask(attributes.get(), &none))
        return Spawned{-1, error};
    if (int error = posix_spawnattr_setsigdefault(attributes.get(), &all))
        return Spawned{-1, error};
    // Without these flags posix_spawn ignores both sets stored above.
    if (int error = posix_spawnattr_setflags(attributes.get(), POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF))
        return Spawned{-1, error};

    std::vector<char*> argv;
    argv.reserve(arguments.size() + 1);
    // The pointers borrow from arguments, which outlives the call, so no string is copied.
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    // The array has no count, so a null pointer has to end it.
    argv.push_back(nullptr);

    pid_t pid = -1;
    if (int error = posix_spawn(&pid, file.c_str(), actions.get(), attributes.get(), argv.data(), environ))
        return Spawned{-1, error};
    return Spawned{pid, 0};
}

} // namespace ce::programs
