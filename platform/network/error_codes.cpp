/*
 * Maps errno values onto platform error codes through one switch, which the variant for dumps
 * reuses for everything except ENOENT.
 */
#include "network/error_codes.h"

#include <cerrno>

#include "winerror.h"

namespace ce::net {

DWORD ErrorFromErrno(int error)
{
    switch (error) {
    case 0:
        return NO_ERROR;
    case EPERM:
    case EACCES:
        return ERROR_ACCESS_DENIED;
    case ENOENT:
    case ESRCH:
        return ERROR_NOT_FOUND;
    case ENOMEM:
    case ENOBUFS:
        return ERROR_NOT_ENOUGH_MEMORY;
    case EOPNOTSUPP:
    case EPROTONOSUPPORT:
    case EAFNOSUPPORT:
        return ERROR_NOT_SUPPORTED;
    case EINVAL:
        return ERROR_INVALID_PARAMETER;
    // An errno not listed above, EIO for example, ends up here, so it never reads as success.
    default:
        return ERROR_GEN_FAILURE;
    }
}

DWORD ErrorFromDumpErrno(int error)
{
    return error == ENOENT ? ERROR_NOT_SUPPORTED : ErrorFromErrno(error);
}

} // namespace ce::net
