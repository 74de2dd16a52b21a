#include <gtest/gtest.h>

#include <iphlpapi.h>

#include <string>

#include "tcpstate.h"

namespace {

TEST(TcpStateName, EachMibStateHasItsNameAndNothingElseHasOne)
{
    struct Case {
        DWORD state;
        const char16_t* name; // null: no name
    };
    const Case cases[] = {
        {0, nullptr},
        {MIB_TCP_STATE_CLOSED, u"Closed"},
        {MIB_TCP_STATE_LISTEN, u"LISTEN"},
        {MIB_TCP_STATE_SYN_SENT, u"SYN Sent"},
        {MIB_TCP_STATE_SYN_RCVD, u"SYN Recieved"},
        {MIB_TCP_STATE_ESTAB, u"Connected"},
        {MIB_TCP_STATE_FIN_WAIT1, u"FIN Wait 1"},
        {MIB_TCP_STATE_FIN_WAIT2, u"FIN Wait 2"},
        {MIB_TCP_STATE_CLOSE_WAIT, u"Close Wait"},
        {MIB_TCP_STATE_CLOSING, u"Closing"},
        {MIB_TCP_STATE_LAST_ACK, u"Last ACK"},
        {MIB_TCP_STATE_TIME_WAIT, u"Time Wait"},
        {MIB_TCP_STATE_DELETE_TCB, u"DELETE"},
        {13, nullptr},
        {0xFFFFFFFF, nullptr},
    };
    for (const Case& c : cases) {
        LPCWSTR name = TcpStateName(c.state);
        if (c.name == nullptr) {
            EXPECT_EQ(name, nullptr) << c.state;
        } else {
            ASSERT_NE(name, nullptr) << c.state;
            EXPECT_EQ(std::u16string(name), c.name) << c.state;
        }
    }
}

// The filter and the disconnect menu compare against the very names the
// table shows, so a row shown as connected is one they find.
TEST(TcpStateName, TheFilterNamesAreTheTablesOwn)
{
    EXPECT_EQ(TcpStateName(MIB_TCP_STATE_ESTAB), connectedStateName);
    EXPECT_EQ(TcpStateName(MIB_TCP_STATE_LISTEN), listenStateName);
}

} // namespace
