// gethostbyaddr for tests whose own code includes the C library's network
// headers, which cannot meet winsock.h in one file.
#pragma once

#include <optional>
#include <string>

namespace winsock_test {

bool StartWinsock();
void StopWinsock();

// The official name of the dotted address, or empty with the Winsock error.
std::optional<std::string> HostName(const char* dotted, int& error);

// Winsock's code for "no such host".
int HostNotFoundError();

} // namespace winsock_test
