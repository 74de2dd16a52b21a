// Control ids of the options dialog, whose check boxes and refresh field the
// settings store reads and fills.
#pragma once

#define IDC_SHOW_TCP 1000
#define IDC_SHOW_ICMP 1001
#define IDC_SHOW_UDP 1002
#define IDC_SHOW_LISTENING 1003
#define IDC_REFRESH_RATE 1004
#define IDC_ONLY_CONNECTED 1005
