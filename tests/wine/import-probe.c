/* A tiny program for the import check's own test: built with one of
   PROBE_WINDOWS7, PROBE_WINDOWS10 or PROBE_UNGUARDED, it imports a call
   Windows 7 has, one the headers declare only for Windows 10 (1607) on,
   or one they declare for Windows 7 by mistake. */
#include <windows.h>

int main(void) {
#if defined(PROBE_WINDOWS7)
    return (int)(GetTickCount64() & 1);
#elif defined(PROBE_WINDOWS10)
    return (int)GetDpiForWindow(GetDesktopWindow());
#elif defined(PROBE_UNGUARDED)
    FILETIME now;
    GetSystemTimePreciseAsFileTime(&now);
    return (int)(now.dwLowDateTime & 1);
#endif
}
