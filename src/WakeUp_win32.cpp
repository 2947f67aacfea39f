/*
 * Keeps a Win32 semaphore, starting at zero, behind handle; after a failed creation post and wait
 * return at once.
 */
#include <windows.h>

#include "WakeUp.h"

WakeUp::WakeUp() : handle(CreateSemaphoreW(nullptr, 0, 0x7FFFFFFF, nullptr)) {}

WakeUp::~WakeUp() {
    if (handle) CloseHandle(handle);
}

void WakeUp::post() {
    if (handle) ReleaseSemaphore(handle, 1, nullptr);
}

void WakeUp::wait() {
    if (handle) WaitForSingleObject(handle, INFINITE);
}
