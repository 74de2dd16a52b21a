// The one cache behind gethostbyaddr for the whole process. Tests reset it
// through SetResolver, SetClock and Clear.
#pragma once

#include "network/resolver_cache.h"

namespace ce::net {

ResolverCache& SharedResolverCache();

} // namespace ce::net
