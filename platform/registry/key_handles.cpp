/*
 * Maps HKEY values to key ids: the four predefined roots by arithmetic, all others through a table
 * of issued handles. The table has its own mutex because Connection::Issue reaches it without
 * holding the connection's.
 */
#include "registry/key_handles.h"

namespace ce::registry {

namespace {

// HKEY_CLASSES_ROOT to HKEY_USERS.
constexpr std::uintptr_t kFirstRoot = 0x80000000u;
constexpr std::uintptr_t kLastRoot = 0x80000003u;

std::uintptr_t Value(HKEY key)
{
    return reinterpret_cast<std::uintptr_t>(key);
}

} // namespace

std::optional<KeyId> PredefinedKeyId(HKEY key)
{
    const std::uintptr_t value = Value(key);
    if (value < kFirstRoot || value > kLastRoot)
        return std::nullopt;
    // 0x80000002 becomes id 3, the HKEY_LOCAL_MACHINE row of the schema.
    return static_cast<KeyId>(value - kFirstRoot + 1);
}

bool IsPredefinedKeyId(KeyId id)
{
    return id >= 1 && id <= static_cast<KeyId>(kLastRoot - kFirstRoot + 1);
}

HKEY KeyHandles::Issue(KeyId id)
{
    std::lock_guard lock(mutex_);
    // Handle values step by four and never land on a predefined root.
    if (next_ >= kFirstRoot && next_ <= kLastRoot)
        next_ = kLastRoot + 4;
    const std::uintptr_t value = next_;
    next_ += 4;
    open_.emplace(value, id);
    return reinterpret_cast<HKEY>(value);
}

std::optional<KeyId> KeyHandles::Find(HKEY key) const
{
    // Roots are never in the table, so they are found even after Clear, and Close returns false
    // for them.
    if (auto root = PredefinedKeyId(key))
        return root;
    std::lock_guard lock(mutex_);
    const auto found = open_.find(Value(key));
    if (found == open_.end())
        return std::nullopt;
    return found->second;
}

bool KeyHandles::Close(HKEY key)
{
    std::lock_guard lock(mutex_);
    return open_.erase(Value(key)) > 0;
}

void KeyHandles::Clear()
{
    std::lock_guard lock(mutex_);
    // next_ keeps counting, so handles issued later don't revive old ones.
    open_.clear();
}

} // namespace ce::registry
