// Winsock 1.1: start-up and the address, byte-order and name services the
// system uses. The types live in an inline namespace so that they never meet
// the C library's types of the same names.
#pragma once

#include "windef.h"

#define WSADESCRIPTION_LEN 256
#define WSASYS_STATUS_LEN 128

#define AF_UNSPEC 0
#define AF_INET 2
#define INADDR_ANY 0x00000000u
#define INADDR_NONE 0xffffffffu

#define WSASYSNOTREADY 10091
#define WSAVERNOTSUPPORTED 10092
#define WSANOTINITIALISED 10093
#define WSAEFAULT 10014
#define WSAEINVAL 10022
#define WSAEAFNOSUPPORT 10047
#define WSAHOST_NOT_FOUND 11001
#define WSATRY_AGAIN 11002
#define WSANO_RECOVERY 11003
#define WSANO_DATA 11004
#define SOCKET_ERROR (-1)

inline namespace ce_winsock {

struct in_addr {
    union {
        struct {
            unsigned char s_b1, s_b2, s_b3, s_b4;
        } S_un_b;
        struct {
            unsigned short s_w1, s_w2;
        } S_un_w;
        std::uint32_t S_addr;
    } S_un;
};
#define s_addr S_un.S_addr

struct hostent {
    char* h_name;
    char** h_aliases;
    short h_addrtype;
    short h_length;
    char** h_addr_list;
};
#define h_addr h_addr_list[0]

typedef struct WSAData {
    WORD wVersion;
    WORD wHighVersion;
    char szDescription[WSADESCRIPTION_LEN + 1];
    char szSystemStatus[WSASYS_STATUS_LEN + 1];
    unsigned short iMaxSockets;
    unsigned short iMaxUdpDg;
    char* lpVendorInfo;
} WSADATA, *LPWSADATA;

// Grants version 1.1 to any request of 1.1 or above; below that it fails
// with WSAVERNOTSUPPORTED. Calls nest; each needs its WSACleanup.
int WSAStartup(WORD versionRequested, LPWSADATA data);
int WSACleanup();
int WSAGetLastError();
void WSASetLastError(int error);

// Dotted-decimal text in a per-thread buffer that the next call overwrites.
char* inet_ntoa(struct in_addr address);
// Network-order address of dotted text, or INADDR_NONE.
// The C library's u_long is 64 bits here, so these spell out the platform's
// 32- and 16-bit widths instead of using the u_ names.
std::uint32_t inet_addr(const char* text);
unsigned short ntohs(unsigned short value);
unsigned short htons(unsigned short value);
std::uint32_t ntohl(std::uint32_t value);
std::uint32_t htonl(std::uint32_t value);
// Reverse lookup of an AF_INET address through the system resolver; answers
// are kept for a short time and failures for a shorter one. The entry lives in
// a per-thread buffer that the next call overwrites.
struct hostent* gethostbyaddr(const char* address, int length, int type);

} // namespace ce_winsock
