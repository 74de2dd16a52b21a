# IP Helper tables, statistics and SetTcpEntry.
