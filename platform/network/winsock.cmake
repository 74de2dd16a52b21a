# Winsock 1.1.
