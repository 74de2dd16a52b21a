#include "date_line.h"

#include <time.h>

#include <algorithm>
#include <string>

namespace ce::today {

namespace {

// The handheld writes the names in English whatever the host's locale.
constexpr const char16_t* kDayNames[] = {u"Sunday",   u"Monday", u"Tuesday", u"Wednesday",
                                         u"Thursday", u"Friday", u"Saturday"};
constexpr const char16_t* kMonthNames[] = {u"January", u"February", u"March",     u"April",   u"May",      u"June",
                                           u"July",    u"August",   u"September", u"October", u"November", u"December"};

std::tm LocalTime(std::time_t at)
{
    // localtime_r need not read TZ again by itself.
    tzset();
    std::tm local{};
    localtime_r(&at, &local);
    return local;
}

std::u16string Number(long value)
{
    const std::string digits = std::to_string(value);
    return std::u16string(digits.begin(), digits.end());
}

} // namespace

std::u16string DateText(WallTime now)
{
    const std::tm local = LocalTime(std::chrono::system_clock::to_time_t(now));
    const int day = std::clamp(local.tm_wday, 0, 6);
    const int month = std::clamp(local.tm_mon, 0, 11);
    return std::u16string(kDayNames[day]) + u", " + kMonthNames[month] + u" " + Number(local.tm_mday) + u", " +
           Number(1900L + local.tm_year);
}

WallTime NextLocalMidnight(WallTime now)
{
    // to_time_t truncates; a time before 1970 would round the wrong way.
    const auto seconds = std::chrono::floor<std::chrono::seconds>(now);
    std::tm midnight = LocalTime(std::chrono::system_clock::to_time_t(seconds));
    midnight.tm_mday += 1;
    midnight.tm_hour = 0;
    midnight.tm_min = 0;
    midnight.tm_sec = 0;
    midnight.tm_isdst = -1; // whatever holds on the new day
    const std::time_t next = mktime(&midnight);
    if (next == static_cast<std::time_t>(-1))
        return now + std::chrono::milliseconds(kDateLookMs);
    return std::chrono::system_clock::from_time_t(next);
}

UINT UntilDateLook(WallTime now)
{
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(NextLocalMidnight(now) - now).count();
    // A zone whose rules put "midnight" behind us is looked at each minute.
    if (left <= 0)
        return kDateLookMs;
    return static_cast<UINT>(std::min<long long>(left, kDateLookMs));
}

void LookAtTheDate(HWND line, HWND timerWindow, UINT_PTR timer)
{
    const WallTime now = WallNow();
    const std::u16string date = DateText(now);
    WCHAR shown[128] = {};
    GetWindowText(line, shown, 128);
    if (date != shown)
        SetWindowText(line, date.c_str());
    SetTimer(timerWindow, timer, UntilDateLook(now), nullptr);
}

} // namespace ce::today
