// The storage of a table's snapshot: kept for a steady table, given back
// once the table has stayed much smaller for a few dumps.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <ostream>
#include <vector>

#include "iphlpapi.h"
#include "network/row_storage.h"

namespace {

struct Dump {
    std::size_t expected; // what the socket counts promise
    std::size_t filled;   // what the dump found
};

struct Case {
    const char* name;
    std::vector<Dump> dumps;
    // After the last dump: whether the storage went back to about the
    // rows' size, and how often the dumps after the first moved it.
    bool givenBack;
    int movesAfterTheFirst;
};

void PrintTo(const Case& c, std::ostream* out)
{
    *out << c.name;
}

std::vector<Dump> Repeat(std::vector<Dump> dumps, int times)
{
    std::vector<Dump> all;
    for (int i = 0; i < times; ++i)
        all.insert(all.end(), dumps.begin(), dumps.end());
    return all;
}

std::vector<Dump> Then(std::vector<Dump> first, const std::vector<Dump>& second)
{
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

constexpr std::size_t kLarge = 100000;

const Case kCases[] = {
    {"SteadyLargeTableKeepsItsStorage", Repeat({{kLarge, kLarge}}, 10), false, 0},
    {"SteadySmallTableKeepsItsStorage", Repeat({{120, 100}}, 10), false, 0},
    {"TableThatStaysSmallGivesItBack", Then({{kLarge, kLarge}}, Repeat({{10, 10}}, 3)), true, 1},
    {"TwoSmallDumpsAreNotYetEnough", Then({{kLarge, kLarge}}, Repeat({{10, 10}}, 2)), false, 0},
    {"TableThatComesBackBetweenDipsKeepsIt", Repeat({{kLarge, kLarge}, {10, 10}, {10, 10}}, 5), false, 0},
    {"TableAtAThirdKeepsIt", Then({{kLarge, kLarge}}, Repeat({{kLarge / 3, kLarge / 3}}, 6)), false, 0},
    {"TableAtAFifthGivesItBack", Then({{kLarge, kLarge}}, Repeat({{kLarge / 5, kLarge / 5}}, 3)), true, 1},
    {"RowsBeyondTheCountsGrowTheStorage", Repeat({{10, 5000}}, 3), false, 0},
    {"CountsThatStillPromiseALargeTableKeepIt", Then({{kLarge, kLarge}}, Repeat({{kLarge, 10}}, 6)), false, 0},
    {"StorageGivenBackGrowsAgainForALargeTable",
     Then(Then({{kLarge, kLarge}}, Repeat({{10, 10}}, 3)), {{kLarge, kLarge}}), false, 2},
};

class RowStorageCase : public ::testing::TestWithParam<Case> {};

TEST_P(RowStorageCase, KeepsOrGivesBackItsStorage)
{
    const Case& c = GetParam();
    ce::net::RowStorage<MIB_TCPROW> storage;
    const MIB_TCPROW* lastBlock = nullptr;
    std::size_t largest = 0;
    int moves = 0;
    for (std::size_t i = 0; i < c.dumps.size(); ++i) {
        storage.Refill(c.dumps[i].expected);
        for (std::size_t row = 0; row < c.dumps[i].filled; ++row)
            storage.Append(MIB_TCPROW{static_cast<DWORD>(i), static_cast<DWORD>(row), 0, 0, 0});
        storage.Settle();
        ASSERT_EQ(storage.Rows().size(), c.dumps[i].filled) << "dump " << i;
        if (i > 0 && storage.Rows().data() != lastBlock)
            ++moves;
        lastBlock = storage.Rows().data();
        largest = std::max(largest, storage.CapacityBytes());
    }
    const Dump& last = c.dumps.back();
    const std::size_t lastNeeds = std::max(last.expected, last.filled) * sizeof(MIB_TCPROW);
    if (c.givenBack) {
        EXPECT_LT(storage.CapacityBytes(), largest);
        EXPECT_LE(storage.CapacityBytes(), std::max(lastNeeds, ce::net::kAlwaysKeptStorageBytes));
    } else {
        EXPECT_EQ(storage.CapacityBytes(), largest);
    }
    EXPECT_EQ(moves, c.movesAfterTheFirst);
    // The rows of the last dump are there, in order, whatever happened to
    // the storage.
    for (std::size_t row = 0; row < storage.Rows().size(); ++row) {
        ASSERT_EQ(storage.Rows()[row].dwState, c.dumps.size() - 1);
        ASSERT_EQ(storage.Rows()[row].dwLocalAddr, row);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, RowStorageCase, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

} // namespace
