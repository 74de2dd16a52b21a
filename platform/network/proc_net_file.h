// Text files under the calling thread's own /proc net folder, which follow
// the thread's network namespace.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

#include "base/unique_fd.h"

namespace ce::net {

// Reads the whole file into text; returns 0 or an errno value.
int ReadProcNetFile(const char* name, std::string& text);

// The calling thread's network namespace, as the kernel names it; empty
// where /proc does not tell.
struct NetNamespace {
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const NetNamespace&) const = default;
};
std::optional<NetNamespace> CurrentNetNamespace();

// A file under the thread's /proc net folder, kept open between reads:
// opening one costs several times what reading it again from its start
// does, and a table fetch reads its counts twice. It is opened afresh once
// the thread is in another namespace than the one it was opened in. It is
// for a file that proc writes in one piece, as the sockstat files are: a
// read shorter than asked for is then its end.
class KeptProcNetFile {
public:
    explicit KeptProcNetFile(const char* name) : name_(name) {}
    // Reads the whole file as it is now; 0 or an errno value.
    int Read(const NetNamespace& now, std::string& text);
    void Close() { file_.Reset(); }

private:
    const char* name_;
    UniqueFd file_;
    NetNamespace openedIn_;
};

} // namespace ce::net
