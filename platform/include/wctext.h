// The run-time library's wide text routines, over 16-bit WCHAR text, and the
// code-page conversions between wide and 8-bit text.
#pragma once

#include <cstdarg>
#include <cstddef>

#include "windef.h"
#include "winerror.h"

std::size_t wcslen(const WCHAR* text);
int wcscmp(const WCHAR* left, const WCHAR* right);
int wcsncmp(const WCHAR* left, const WCHAR* right, std::size_t count);
int _wcsicmp(const WCHAR* left, const WCHAR* right);
int _wcsnicmp(const WCHAR* left, const WCHAR* right, std::size_t count);
WCHAR* wcscpy(WCHAR* destination, const WCHAR* source);
WCHAR* wcsncpy(WCHAR* destination, const WCHAR* source, std::size_t count);
WCHAR* wcscat(WCHAR* destination, const WCHAR* source);
const WCHAR* wcschr(const WCHAR* text, WCHAR character);
WCHAR* wcschr(WCHAR* text, WCHAR character);

// Decimal number at the start of the text, after blanks and an optional sign;
// 0 when there is none. Values beyond 32 bits saturate.
LONG _wtol(const WCHAR* text);
int _wtoi(const WCHAR* text);

// printf-style formatting into wide text. In the format, %s and %c take wide
// arguments and %hs, %S and %hc take 8-bit ones. The result is always
// terminated; the count is the number of characters written, or -1 when the
// text did not fit.
int _snwprintf(WCHAR* buffer, std::size_t count, const WCHAR* format, ...);
int _vsnwprintf(WCHAR* buffer, std::size_t count, const WCHAR* format, va_list args);

#define CP_ACP 0
#define CP_OEMCP 1
#define CP_UTF8 65001

// UTF-8 is the 8-bit code page on this platform, whatever the page asked.
int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR source, int sourceLength, LPWSTR destination,
                        int destinationCount);
int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR source, int sourceLength, LPSTR destination,
                        int destinationSize, LPCSTR defaultChar, LPBOOL usedDefaultChar);
