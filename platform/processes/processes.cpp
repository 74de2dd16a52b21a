// CreateProcess, WaitForSingleObject, GetExitCodeProcess, TerminateProcess,
// CloseHandle and GetCurrentProcessId over spawned children and the process
// handle table.
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "processes/child_lifetime.h"
#include "processes/child_process.h"
#include "processes/command_line.h"
#include "processes/device_file.h"
#include "processes/process_handles.h"
#include "processes/spawn.h"
#include "winbase.h"

namespace {

using ce::processes::ChildProcess;
using ce::processes::HandleKind;
using ce::processes::ProcessHandles;

// Sets the last error and gives back FALSE, so a BOOL function can refuse in one return statement.
// WaitForSingleObject can't use it, because its failure value is WAIT_FAILED.
BOOL Fail(DWORD error)
{
    SetLastError(error);
    return FALSE;
}

// Turns the errno of a failed start into a Windows error code. Several causes share one code, and
// an errno not listed, such as EMFILE, becomes ERROR_GEN_FAILURE.
DWORD ErrorOfSpawn(int error)
{
    switch (error) {
    case ENOENT:
        return ERROR_FILE_NOT_FOUND;
    case EACCES:
    case EPERM:
        return ERROR_ACCESS_DENIED;
    case ENOEXEC:
        return ERROR_BAD_FORMAT;
    case ENOMEM:
    case EAGAIN:
        return ERROR_NOT_ENOUGH_MEMORY;
    default:
        return ERROR_GEN_FAILURE;
    }
}

} // namespace

BOOL CreateProcess(LPCWSTR applicationName, LPWSTR commandLine, LPSECURITY_ATTRIBUTES processAttributes,
                   LPSECURITY_ATTRIBUTES threadAttributes, BOOL inheritHandles, DWORD creationFlags, LPVOID environment,
                   LPCWSTR currentDirectory, LPSTARTUPINFO /*startupInfo*/, LPPROCESS_INFORMATION processInformation)
{
    // Arguments that can't be honoured are refused before a file is resolved or a child started,
    // so a refusal leaves nothing to undo.
    if (applicationName == nullptr || processAttributes != nullptr || threadAttributes != nullptr || inheritHandles ||
        environment != nullptr || currentDirectory != nullptr)
        return Fail(ERROR_INVALID_PARAMETER);
    if (creationFlags != 0)
        return Fail(ERROR_NOT_SUPPORTED);

    const auto file = ce::processes::ResolveDeviceFile(applicationName, ce::processes::FileUse::Program);
    if (file.error != ERROR_SUCCESS)
        return Fail(file.error);

    // The mapped path is argv[0] and the command line supplies only what follows, so a line of two
    // words gives three entries and a null one gives just the path.
    std::vector<std::string> arguments{file.mapped.string()};
    if (commandLine != nullptr)
        for (std::string& word : ce::processes::SplitCommandLine(commandLine))
            arguments.push_back(std::move(word));

    const auto lifetime = ce::processes::ChildrenEndWithThisProcess() ? ce::processes::Lifetime::EndsWithSpawner
                                                                      : ce::processes::Lifetime::Own;
    auto started = ChildProcess::Start(file.opened.Get(), arguments, lifetime);
    if (!started.child)
        return Fail(ErrorOfSpawn(started.error));
    std::shared_ptr<ChildProcess> child = std::move(started.child);
    const pid_t pid = child->Pid();

    if (processInformation != nullptr) {
        ProcessHandles& handles = ProcessHandles::Instance();
        // Both handles share the one child but are separate table entries, each needing its own
        // CloseHandle.
        HANDLE process = handles.Add(HandleKind::Process, child);
        // The thread handle is tried only after the process handle succeeded, so the one null test
        // below covers both failures.
        HANDLE thread = process != nullptr ? handles.Add(HandleKind::Thread, child) : nullptr;
        if (thread == nullptr) {
            // The child runs on unheld, as it would without a record.
            handles.Close(process);
            return Fail(ERROR_NOT_ENOUGH_MEMORY);
        }
        // The main thread's id is the process id.
        *processInformation = PROCESS_INFORMATION{process, thread, static_cast<DWORD>(pid), static_cast<DWORD>(pid)};
    }
    return TRUE;
}

DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds)
{
    // This shared pointer keeps the child object alive through the wait, even if another thread
    // closes the handle meanwhile.
    const std::shared_ptr<ChildProcess> child = ProcessHandles::Instance().FindAny(handle);
    if (!child) {
        SetLastError(ERROR_INVALID_HANDLE);
        return WAIT_FAILED;
    }
    // INFINITE leaves the timeout empty; converted like other values, 4294967295 ms would be a
    // limit of about 49.7 days.
    std::optional<std::chrono::milliseconds> timeout;
    if (milliseconds != INFINITE)
        timeout = std::chrono::milliseconds(milliseconds);
    return child->Wait(timeout) ? WAIT_OBJECT_0 : WAIT_TIMEOUT;
}

// TRUE doesn't mean that the process has ended: without an exit code yet, the caller gets
// STILL_ACTIVE. The handle is checked first, so a bad handle with a null exitCode reports
// ERROR_INVALID_HANDLE.
BOOL GetExitCodeProcess(HANDLE process, LPDWORD exitCode)
{
    const std::shared_ptr<ChildProcess> child = ProcessHandles::Instance().Find(process, HandleKind::Process);
    if (!child)
        return Fail(ERROR_INVALID_HANDLE);
    if (exitCode == nullptr)
        return Fail(ERROR_INVALID_PARAMETER);
    *exitCode = child->ExitCode().value_or(STILL_ACTIVE);
    return TRUE;
}

BOOL TerminateProcess(HANDLE process, UINT exitCode)
{
    // Only a process handle will do here; the thread handle of the same child is refused, though
    // WaitForSingleObject accepts either.
    const std::shared_ptr<ChildProcess> child = ProcessHandles::Instance().Find(process, HandleKind::Process);
    if (!child)
        return Fail(ERROR_INVALID_HANDLE);
    if (!child->Terminate(exitCode))
        return Fail(ERROR_ACCESS_DENIED); // it has already ended
    return TRUE;
}

BOOL CloseHandle(HANDLE handle)
{
    // Closing gives up this table entry only; it doesn't ask the child to end.
    if (!ProcessHandles::Instance().Close(handle))
        return Fail(ERROR_INVALID_HANDLE);
    return TRUE;
}

DWORD GetCurrentProcessId()
{
    // The same numbering as the process id that CreateProcess reports, which is also a pid.
    return static_cast<DWORD>(getpid());
}
