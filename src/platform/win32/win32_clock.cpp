/*
 * Gives the caller the local wall-clock time, to whole seconds; a null record returns 0.
 */
#include <windows.h>

#include "host/platform_services.h"
#include "win32_platform.h"

int32_t win32LocalDateTime(LocalDateTime* out) {
    if (out == nullptr) return 0;
    SYSTEMTIME now;
    GetLocalTime(&now);
    *out = LocalDateTime{now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond};
    return 1;
}
