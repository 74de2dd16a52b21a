/*
 * Checks Expected, which holds either a value or an Error made of a code and a message. Parse and
 * Check are small sources of failure, one with a value and one without, and Sum chains them with
 * CE_TRY. The tests look at what a caller reads from a result, where a chain stops, and that
 * and_then and transform carry a failure past their function without running it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/expected.h"

namespace {

using ce::Error;
using ce::Expected;

Expected<int> Parse(const std::string& text)
{
    // Digits alone pass, so a sign or a blank is refused. Empty text needs its own check, since
    // find_first_not_of finds nothing wrong in it.
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos)
        return ce::Failure(ERROR_INVALID_DATA, "not a number: " + text);
    return std::stoi(text);
}

Expected<void> Check(int value)
{
    if (value > 100)
        return ce::Failure("too large");
    return ce::Done();
}

// Steps that stop at the first failure, passing its error on unchanged.
Expected<int> Sum(const std::vector<std::string>& texts, std::vector<std::string>& seen)
{
    // An empty list never enters the loop and gives 0, which is a value and not a failure.
    int sum = 0;
    for (const std::string& text : texts) {
        // Recorded before parsing, so the text that fails counts as seen: for 1, x, 3 the list
        // ends with x and 3 is not reached.
        seen.push_back(text);
        Expected<int> value = Parse(text);
        // Leaves Sum with the error when Parse failed, so the value is read below only when there
        // is one.
        CE_TRY(value);
        // The error passes from an Expected<void> into the Expected<int> that Sum returns, so the
        // two value types need not match.
        CE_TRY(Check(*value));
        sum += *value;
    }
    return sum;
}

TEST(Expected, HoldsAValueOrTheErrorThatKeptIt)
{
    const Expected<int> value = Parse("42");
    ASSERT_TRUE(value);
    EXPECT_EQ(*value, 42);
    EXPECT_EQ(value.value_or(7), 42);

    const Expected<int> failed = Parse("4x");
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().code, ERROR_INVALID_DATA);
    EXPECT_EQ(failed.error().message, "not a number: 4x");
    EXPECT_EQ(failed.value_or(7), 7);
    EXPECT_EQ(failed.Why(), "not a number: 4x");
    // Why may be asked in either state and is empty for a value.
    EXPECT_EQ(value.Why(), "");

    EXPECT_TRUE(Check(100));
    const Expected<void> large = Check(101);
    ASSERT_FALSE(large);
    EXPECT_EQ(large.error().code, ERROR_GEN_FAILURE) << "words alone: a general failure";
}

TEST(Expected, TryPassesTheFirstFailureOnAndStopsThere)
{
    struct Case {
        std::vector<std::string> texts;
        std::optional<int> sum;
        std::string error;
        std::size_t seen;
    };
    const Case cases[] = {
        {{"1", "2", "3"}, 6, "", 3},
        {{"1", "x", "3"}, std::nullopt, "not a number: x", 2},
        {{"1", "200", "y"}, std::nullopt, "too large", 2},
        {{}, 0, "", 0},
    };
    for (const Case& c : cases) {
        std::vector<std::string> seen;
        const Expected<int> sum = Sum(c.texts, seen);
        EXPECT_EQ(seen.size(), c.seen);
        if (c.sum) {
            ASSERT_TRUE(sum) << sum.error().message;
            EXPECT_EQ(*sum, *c.sum);
        } else {
            ASSERT_FALSE(sum);
            EXPECT_EQ(sum.error().message, c.error);
        }
    }
}

TEST(Expected, AndThenAndTransformRunOnlyOnAValue)
{
    int steps = 0;
    auto doubled = [&](int value) {
        ++steps;
        return Expected<int>(value * 2);
    };
    EXPECT_EQ(*Parse("21").and_then(doubled), 42);
    EXPECT_EQ(Parse("z").and_then(doubled).error().message, "not a number: z");
    // The one step is the call for 21; z failed in Parse, so doubled did not run for it.
    EXPECT_EQ(steps, 1);

    // The function given to transform returns a plain value, which may be of another type: 5
    // becomes 6 and then the text 6. One given to and_then returns an Expected itself.
    const Expected<std::string> text = Parse("5").transform([](int value) { return std::to_string(value + 1); });
    ASSERT_TRUE(text);
    EXPECT_EQ(*text, "6");
    EXPECT_EQ(Parse("").transform([](int value) { return value; }).error().code, ERROR_INVALID_DATA);

    // Check(1) passes, so the function runs, and its own failure becomes the result of the chain.
    const Expected<void> chained = Check(1).and_then([] { return Check(500); });
    ASSERT_FALSE(chained);
    EXPECT_EQ(chained.error().message, "too large");
}

} // namespace
