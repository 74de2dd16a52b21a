// Platform error codes for the errno values that Linux calls report.
#pragma once

#include "windef.h"

namespace ce::net {

DWORD ErrorFromErrno(int error);

// For dumps, where ENOENT means the kernel has no handler for the request.
DWORD ErrorFromDumpErrno(int error);

} // namespace ce::net
