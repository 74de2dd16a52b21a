// Resource and control identifiers of the Today item.
#pragma once

#define IDI_TODAYITEM 102
#define IDD_TODAY_OPTIONS 500

#define IDC_SHOW_TCP 1000
#define IDC_SHOW_ICMP 1001
#define IDC_SHOW_UDP 1002
#define IDC_SHOW_LISTENING 1003
#define IDC_REFRESH_RATE 1004
#define IDC_ONLY_CONNECTED 1005
