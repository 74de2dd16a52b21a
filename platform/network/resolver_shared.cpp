/*
 * Builds the process-wide cache on the first call, even when threads race.
 */
#include "network/resolver_shared.h"

namespace ce::net {

ResolverCache& SharedResolverCache()
{
    static ResolverCache cache;
    return cache;
}

} // namespace ce::net
