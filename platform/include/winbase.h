// Kernel services: time, the calling thread's last error, processes, program
// entry and loadable modules.
#pragma once

#include "windef.h"
#include "winerror.h"

// Suspends the calling thread; 0 gives up the rest of its time slice.
void Sleep(DWORD milliseconds);
// Milliseconds since the system started, wrapping at 2^32.
DWORD GetTickCount();

// --- Processes ---------------------------------------------------------------

#define INFINITE 0xFFFFFFFF
#define WAIT_OBJECT_0 ((DWORD)0x00000000)
#define WAIT_ABANDONED ((DWORD)0x00000080)
#define WAIT_TIMEOUT ((DWORD)0x00000102)
#define WAIT_FAILED ((DWORD)0xFFFFFFFF)
#define STILL_ACTIVE ((DWORD)259)

typedef struct _PROCESS_INFORMATION {
    HANDLE hProcess;
    HANDLE hThread;
    DWORD dwProcessId;
    DWORD dwThreadId;
} PROCESS_INFORMATION, *PPROCESS_INFORMATION, *LPPROCESS_INFORMATION;

typedef struct _STARTUPINFOW {
    DWORD cb;
    LPWSTR lpReserved;
    LPWSTR lpDesktop;
    LPWSTR lpTitle;
    DWORD dwX;
    DWORD dwY;
    DWORD dwXSize;
    DWORD dwYSize;
    DWORD dwXCountChars;
    DWORD dwYCountChars;
    DWORD dwFillAttribute;
    DWORD dwFlags;
    WORD wShowWindow;
    WORD cbReserved2;
    LPBYTE lpReserved2;
    HANDLE hStdInput;
    HANDLE hStdOutput;
    HANDLE hStdError;
} STARTUPINFOW, *LPSTARTUPINFOW, STARTUPINFO, *LPSTARTUPINFO;

// Starts the program named by a device path ("\Windows\Tallyport.exe"); a
// name without a leading backslash is looked up in \Windows. The command line,
// when given, is split on blanks into the program's arguments. The security
// attributes, handle inheritance, creation flags, environment and current
// directory are not supported and must be null, FALSE or 0; the start-up
// information is ignored. With a process-information record the caller gets a
// process and a thread handle, both to be closed with CloseHandle.
BOOL CreateProcess(LPCWSTR applicationName, LPWSTR commandLine, LPSECURITY_ATTRIBUTES processAttributes,
                   LPSECURITY_ATTRIBUTES threadAttributes, BOOL inheritHandles, DWORD creationFlags, LPVOID environment,
                   LPCWSTR currentDirectory, LPSTARTUPINFO startupInfo, LPPROCESS_INFORMATION processInformation);

// WAIT_OBJECT_0 once the process has ended, WAIT_TIMEOUT when it is still
// running after the given milliseconds, WAIT_FAILED for a bad handle.
DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds);
// The exit status of an ended process, STILL_ACTIVE while it runs.
BOOL GetExitCodeProcess(HANDLE process, LPDWORD exitCode);
// Ends a running process; its exit code becomes the one given.
BOOL TerminateProcess(HANDLE process, UINT exitCode);
// Releases a process or thread handle; the process itself runs on.
BOOL CloseHandle(HANDLE handle);
DWORD GetCurrentProcessId();

// The program's entry, defined by each program and called by the platform's
// start-up code, which ends the process with the value it returns.
int WINAPI WinMain(HINSTANCE instance, HINSTANCE previousInstance, LPWSTR commandLine, int showCommand);

// --- Modules -----------------------------------------------------------------

// No result type: every caller casts to the export's real signature, and a
// cast from void() is the one the compiler accepts without a warning.
typedef void(WINAPI* FARPROC)();

// Loads a library by device path, or by a plain name from \Windows. The
// handle is the module's instance handle; loading the same library again
// gives the same handle and counts one more reference.
HMODULE LoadLibrary(LPCWSTR fileName);
// Drops one reference; the library is unloaded when none is left.
BOOL FreeLibrary(HMODULE module);
// An export of a loaded library by its exact name, or by ordinal with
// MAKEINTRESOURCE(ordinal). Only what the library's export list names is
// found; an export listed without a name is found by ordinal only.
FARPROC GetProcAddress(HMODULE module, LPCWSTR procName);
FARPROC GetProcAddressA(HMODULE module, LPCSTR procName);
// The module's file as a device path ("\Windows\Tallyport.dll"), or as a host
// path when it lies outside the device; null stands for the program.
DWORD GetModuleFileName(HMODULE module, LPWSTR fileName, DWORD size);
