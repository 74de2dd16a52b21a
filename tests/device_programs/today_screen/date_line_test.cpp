// The Today screen's date line at set times and zones, on the settable
// clock: what it reads, when it looks again, and how it follows steps of the
// wall clock. No case reads the real date.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <time.h>

#include <chrono>
#include <optional>
#include <string>

#include <windows.h>

#include "base/settable_clock.h"
#include "date_line.h"

namespace {

using namespace std::chrono_literals;
using ce::WallTime;

// The zone in TZ for as long as the object lives, the one before after it.
class ZoneInUse {
public:
    explicit ZoneInUse(const char* zone)
    {
        if (const char* before = getenv("TZ"))
            before_ = before;
        setenv("TZ", zone, 1);
        tzset();
    }
    ~ZoneInUse()
    {
        if (before_)
            setenv("TZ", before_->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    ZoneInUse(const ZoneInUse&) = delete;
    ZoneInUse& operator=(const ZoneInUse&) = delete;

private:
    std::optional<std::string> before_;
};

// A moment in UTC, written "2027-03-28 01:00:00".
WallTime Utc(const char* text, std::chrono::milliseconds plus = 0ms)
{
    std::tm parts{};
    EXPECT_NE(strptime(text, "%Y-%m-%d %H:%M:%S", &parts), nullptr) << text;
    return std::chrono::system_clock::from_time_t(timegm(&parts)) + plus;
}

std::string Narrow(const std::u16string& text)
{
    return std::string(text.begin(), text.end());
}

struct DateCase {
    const char* name;
    const char* zone;
    const char* utc;                // the moment, in UTC
    std::chrono::milliseconds plus; // and a part of a second
    const char* text;               // the line then
    const char* nextMidnightUtc;    // where the local day ends, in UTC
    UINT untilLook;                 // the line's timer
};

class DateLineAt : public ::testing::TestWithParam<DateCase> {};

TEST_P(DateLineAt, ReadsTheLocalDateAndLooksAgainByTheNextLocalMidnight)
{
    const DateCase& c = GetParam();
    ZoneInUse zone(c.zone);
    const WallTime at = Utc(c.utc, c.plus);
    EXPECT_EQ(Narrow(ce::today::DateText(at)), c.text);
    EXPECT_EQ(ce::today::NextLocalMidnight(at), Utc(c.nextMidnightUtc));
    EXPECT_EQ(ce::today::UntilDateLook(at), c.untilLook);
}

INSTANTIATE_TEST_SUITE_P(Today, DateLineAt,
                         ::testing::Values(
                             // The day has no leading zero.
                             DateCase{"FirstOfTheMonth", "UTC", "2027-03-01 09:00:00", 0ms, "Monday, March 1, 2027",
                                      "2027-03-02 00:00:00", 60000},
                             DateCase{"LeapDayLastSecond", "UTC", "2028-02-29 23:59:59", 250ms,
                                      "Tuesday, February 29, 2028", "2028-03-01 00:00:00", 750},
                             // Europe/Berlin springs forward at 02:00 on 2027-03-28: a day of 23 hours.
                             DateCase{"SpringForwardDay", "Europe/Berlin", "2027-03-27 23:30:00", 0ms,
                                      "Sunday, March 28, 2027", "2027-03-28 22:00:00", 60000},
                             DateCase{"SpringForwardDayLastMinute", "Europe/Berlin", "2027-03-28 21:59:30", 0ms,
                                      "Sunday, March 28, 2027", "2027-03-28 22:00:00", 30000},
                             // and falls back at 03:00 on 2027-10-31: a day of 25 hours.
                             DateCase{"FallBackDay", "Europe/Berlin", "2027-10-30 22:30:00", 0ms,
                                      "Sunday, October 31, 2027", "2027-10-31 23:00:00", 60000},
                             DateCase{"BehindUtc", "America/New_York", "2027-01-01 03:00:00", 0ms,
                                      "Thursday, December 31, 2026", "2027-01-01 05:00:00", 60000},
                             DateCase{"FourteenHoursAhead", "Pacific/Kiritimati", "2027-12-31 10:00:00", 0ms,
                                      "Saturday, January 1, 2028", "2028-01-01 10:00:00", 60000},
                             // Havana springs forward at midnight: its 14 March starts at 01:00.
                             DateCase{"NoMidnightThatDay", "America/Havana", "2027-03-14 04:59:30", 0ms,
                                      "Saturday, March 13, 2027", "2027-03-14 05:00:00", 30000},
                             DateCase{"HalfHourZone", "Asia/Kolkata", "2027-06-15 18:29:59", 0ms,
                                      "Tuesday, June 15, 2027", "2027-06-15 18:30:00", 1000}),
                         [](const auto& info) { return std::string(info.param.name); });

// A window whose timer makes the line look at the date, as the screen's does.
constexpr UINT_PTR kDateTimer = 1;

LRESULT CALLBACK LookingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_TIMER && wParam == kDateTimer) {
        ce::today::LookAtTheDate(window, window, kDateTimer);
        return 0;
    }
    return DefWindowProc(window, message, wParam, lParam);
}

class DateLineOnTheClock : public ::testing::Test {
protected:
    void SetUp() override
    {
        WNDCLASS looking{};
        looking.lpfnWndProc = LookingProc;
        looking.lpszClassName = u"DateLookingLine";
        RegisterClass(&looking);
        line = CreateWindowEx(0, u"DateLookingLine", u"", WS_POPUP, 0, 0, 240, 22, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(line, nullptr);
        ce::today::LookAtTheDate(line, line, kDateTimer);
    }
    void TearDown() override { DestroyWindow(line); }

    // The line once every timer due by now has run.
    std::string Shown()
    {
        MSG message;
        while (PeekMessage(&message, nullptr, 0, 0, PM_REMOVE))
            DispatchMessage(&message);
        WCHAR text[128] = {};
        GetWindowText(line, text, 128);
        return Narrow(text);
    }

    ZoneInUse zone{"Europe/Berlin"};
    // 23:59:30 in Berlin on the day before the clocks spring forward.
    ce::SettableClockInUse clock{Utc("2027-03-27 22:59:30")};
    HWND line = nullptr;
};

TEST_F(DateLineOnTheClock, TurnsAtLocalMidnightAndNotBefore)
{
    EXPECT_EQ(Shown(), "Saturday, March 27, 2027");
    clock->Advance(29s);
    EXPECT_EQ(Shown(), "Saturday, March 27, 2027");
    clock->Advance(1s);
    EXPECT_EQ(Shown(), "Sunday, March 28, 2027");
    // The spring-forward day ends 23 hours later, not 24.
    clock->Advance(23h - 1s);
    EXPECT_EQ(Shown(), "Sunday, March 28, 2027");
    clock->Advance(1s);
    EXPECT_EQ(Shown(), "Monday, March 29, 2027");
}

TEST_F(DateLineOnTheClock, FollowsAStepOfTheWallClockWithinAMinute)
{
    struct Step {
        const char* toUtc;
        const char* text;
    };
    const Step steps[] = {
        {"2027-04-30 10:00:00", "Friday, April 30, 2027"},      // forward a month
        {"2026-12-31 12:00:00", "Thursday, December 31, 2026"}, // back over a year's end
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.toUtc);
        const std::string before = Shown();
        clock->SetWall(Utc(step.toUtc));
        EXPECT_EQ(Shown(), before) << "the timers run on the monotonic clock";
        clock->Advance(std::chrono::milliseconds(ce::today::kDateLookMs));
        EXPECT_EQ(Shown(), step.text);
    }
    // A step to just before midnight: the look after it finds the day's last
    // seconds and the next one comes at midnight.
    clock->SetWall(Utc("2027-04-30 21:58:40"));
    clock->Advance(std::chrono::milliseconds(ce::today::kDateLookMs));
    EXPECT_EQ(Shown(), "Friday, April 30, 2027");
    clock->Advance(19s);
    EXPECT_EQ(Shown(), "Friday, April 30, 2027");
    clock->Advance(1s);
    EXPECT_EQ(Shown(), "Saturday, May 1, 2027");
}

TEST_F(DateLineOnTheClock, FollowsAChangeOfZone)
{
    EXPECT_EQ(Shown(), "Saturday, March 27, 2027");
    ZoneInUse newYork("America/New_York"); // 18:59:30 the same day there
    clock->Advance(std::chrono::milliseconds(ce::today::kDateLookMs));
    EXPECT_EQ(Shown(), "Saturday, March 27, 2027");
    ZoneInUse kiritimati("Pacific/Kiritimati"); // already the 28th
    clock->Advance(std::chrono::milliseconds(ce::today::kDateLookMs));
    EXPECT_EQ(Shown(), "Sunday, March 28, 2027");
}

} // namespace
