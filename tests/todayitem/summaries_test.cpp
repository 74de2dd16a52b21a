// The item's TCP summary against a renamed state table (renamed_states.cpp):
// it counts by the core's names, whatever they say.
#include <cstddef>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "netquery.h"
#include "todayitem.h"

namespace {

// The rows are laid out in a plain DWORD vector, which gives the variable-length table its storage
// and alignment. Four states need 1 + 4 * 5 = 21 words; none need one, the zero count. Callers
// cast data() back to a table, so the vector must outlive that pointer.
std::vector<DWORD> TableOf(const std::vector<DWORD>& states)
{
    // dwNumEntries, then one row of five DWORDs each
    std::vector<DWORD> words(1 + states.size() * (sizeof(MIB_TCPROW) / sizeof(DWORD)), 0);
    auto* table = reinterpret_cast<MIB_TCPTABLE*>(words.data());
    table->dwNumEntries = static_cast<DWORD>(states.size());
    // Only the state is filled in; addresses and ports stay zero from the vector's construction.
    for (std::size_t i = 0; i < states.size(); ++i)
        table->table[i].dwState = states[i];
    return words;
}

TEST(TodayItemSummaries, TheTcpPageCountsByTheCoresStateNames)
{
    struct Case {
        const char* name;
        std::vector<DWORD> states;
        const char16_t* listening;
        const char16_t* connected;
    };
    // The first case has two LISTEN rows and one ESTAB; TIME_WAIT adds to neither count, and
    // neither does 99.
    const Case cases[] = {
        {"listeners and connections",
         {MIB_TCP_STATE_LISTEN, MIB_TCP_STATE_ESTAB, MIB_TCP_STATE_LISTEN, MIB_TCP_STATE_TIME_WAIT},
         u"2",
         u"1"},
        {"other states and an unknown one", {MIB_TCP_STATE_CLOSE_WAIT, MIB_TCP_STATE_SYN_SENT, 99}, u"0", u"0"},
        {"no rows", {}, u"0", u"0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Kept in a named local so that the rows live through the call below.
        std::vector<DWORD> table = TableOf(c.states);
        ShowTcpTable(reinterpret_cast<const MIB_TCPTABLE*>(table.data()));
        EXPECT_EQ(std::u16string(summaryLabel), u"TCP/IP");
        EXPECT_EQ(std::u16string(summaryValue1), c.listening);
        EXPECT_EQ(std::u16string(summaryValue2), c.connected);
    }
}

} // namespace
