// Whether the calling process has a WSAStartup without its WSACleanup, for
// the calls that need the socket layer started.
#pragma once

namespace ce::net {

bool WinsockStarted();

} // namespace ce::net
