// gethostbyaddr over the process-wide resolver cache.
#include <cstring>
#include <string>

#include "network/resolver_shared.h"
#include "network/winsock_startup.h"
#include "winsock.h"

namespace {

constexpr int kInetAddressLength = 4;

// The entry handed out to one thread; the next call on that thread reuses it,
// and the name keeps its storage so that a cached answer costs no allocation.
struct HostEntryStorage {
    std::string name;
    char* aliases[1] = {nullptr};
    char address[kInetAddressLength] = {};
    // Points into this same object, so a copied storage would still refer to the first one's
    // address bytes.
    char* addresses[2] = {address, nullptr};
    hostent entry{};
};

// Every status without a case of its own, found included, becomes WSAHOST_NOT_FOUND, so call this
// only after a lookup that failed.
int ToWinsockError(ce::net::LookupStatus status)
{
    switch (status) {
    case ce::net::LookupStatus::tryAgain:
        return WSATRY_AGAIN;
    case ce::net::LookupStatus::noRecovery:
        return WSANO_RECOVERY;
    case ce::net::LookupStatus::noData:
        return WSANO_DATA;
    default:
        return WSAHOST_NOT_FOUND;
    }
}

hostent* Fail(int error)
{
    WSASetLastError(error);
    return nullptr;
}

} // namespace

hostent* ce_winsock::gethostbyaddr(const char* address, int length, int type)
{
    // This check comes first, so an unstarted socket layer is reported even when the arguments are
    // bad too.
    if (!ce::net::WinsockStarted())
        return Fail(WSANOTINITIALISED);
    if (address == nullptr)
        return Fail(WSAEFAULT);
    if (type != AF_INET)
        return Fail(WSAEAFNOSUPPORT);
    if (length != kInetAddressLength)
        return Fail(WSAEFAULT);

    // Copied bytewise because address may not be aligned for a 32-bit read; the value stays in
    // network order.
    std::uint32_t networkOrder = 0;
    std::memcpy(&networkOrder, address, sizeof networkOrder);

    thread_local HostEntryStorage storage;
    // The name is written into the thread's storage, so text from an earlier result on this thread
    // may change or move here.
    const ce::net::LookupStatus status = ce::net::SharedResolverCache().Lookup(networkOrder, storage.name);
    if (status != ce::net::LookupStatus::found)
        return Fail(ToWinsockError(status));

    std::memcpy(storage.address, &networkOrder, sizeof networkOrder);
    // Set again on each success, since the string's buffer can move when a longer name arrives.
    storage.entry.h_name = storage.name.data();
    storage.entry.h_aliases = storage.aliases;
    storage.entry.h_addrtype = AF_INET;
    storage.entry.h_length = kInetAddressLength;
    storage.entry.h_addr_list = storage.addresses;
    return &storage.entry;
}
