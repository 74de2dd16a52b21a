// Tallynudge.exe: tells the Today screen to reload its items. The setup
// library starts it at the end of installation, so that the item it has just
// registered shows without a restart.
#include <windows.h>

int WINAPI WinMain(HINSTANCE /*instance*/, HINSTANCE /*previous*/, LPWSTR /*commandLine*/, int /*show*/)
{
    // Give the installer time to finish before the Today screen loads the item.
    Sleep(500);
    SendMessage(HWND_BROADCAST, WM_WININICHANGE, 0xF2, 0);
    return 1;
}
