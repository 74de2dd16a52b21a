#include "network/winsock_startup.h"

#include <atomic>
#include <cstring>

#include "winerror.h"
#include "winsock.h"

namespace {

constexpr WORD kGrantedVersion = 0x0101; // 1.1: major in the low byte
constexpr unsigned short kMaxSockets = 0xFFFF;
constexpr unsigned short kMaxUdpDatagram = 65507; // IPv4 payload limit

// Each WSAStartup that succeeded and has not been cleaned up yet.
std::atomic<int> startups{0};

bool VersionSupported(WORD requested)
{
    const unsigned major = requested & 0xFF;
    const unsigned minor = requested >> 8;
    return major > 1 || (major == 1 && minor >= 1);
}

void CopyText(char* target, std::size_t capacity, const char* text)
{
    std::memset(target, 0, capacity);
    std::strncpy(target, text, capacity - 1);
}

void Describe(WSADATA& data)
{
    data.wVersion = kGrantedVersion;
    data.wHighVersion = kGrantedVersion;
    CopyText(data.szDescription, sizeof data.szDescription, "Winsock 1.1 on Linux sockets");
    CopyText(data.szSystemStatus, sizeof data.szSystemStatus, "Running");
    data.iMaxSockets = kMaxSockets;
    data.iMaxUdpDg = kMaxUdpDatagram;
    data.lpVendorInfo = nullptr;
}

} // namespace

namespace ce::net {

bool WinsockStarted()
{
    return startups.load(std::memory_order_acquire) > 0;
}

} // namespace ce::net

int ce_winsock::WSAStartup(WORD versionRequested, LPWSADATA data)
{
    if (data == nullptr)
        return WSAEFAULT;
    // The caller learns what is on offer even when its request is refused.
    Describe(*data);
    if (!VersionSupported(versionRequested))
        return WSAVERNOTSUPPORTED;
    startups.fetch_add(1, std::memory_order_acq_rel);
    return 0;
}

int ce_winsock::WSACleanup()
{
    int current = startups.load(std::memory_order_acquire);
    while (current > 0) {
        if (startups.compare_exchange_weak(current, current - 1, std::memory_order_acq_rel))
            return 0;
    }
    WSASetLastError(WSANOTINITIALISED);
    return SOCKET_ERROR;
}

// The socket layer shares the thread's last error with the kernel calls.
int ce_winsock::WSAGetLastError()
{
    return static_cast<int>(GetLastError());
}

void ce_winsock::WSASetLastError(int error)
{
    SetLastError(static_cast<DWORD>(error));
}
