/*
 * Keeps a process-private POSIX semaphore on the heap behind handle; if creating it fails, handle
 * stays null and post and wait do nothing.
 */
#include <semaphore.h>

#include <cerrno>
#include <new>

#include "WakeUp.h"

WakeUp::WakeUp() {
    auto* semaphore = new (std::nothrow) sem_t;
    if (semaphore && sem_init(semaphore, 0, 0) == 0)
        handle = semaphore;
    else
        delete semaphore;
}

WakeUp::~WakeUp() {
    if (!handle) return;
    sem_destroy(static_cast<sem_t*>(handle));
    delete static_cast<sem_t*>(handle);
}

void WakeUp::post() {
    if (handle) sem_post(static_cast<sem_t*>(handle));
}

void WakeUp::wait() {
    if (!handle) return;
    // A signal can interrupt sem_wait with EINTR; without the retry, wait would return without a
    // post.
    while (sem_wait(static_cast<sem_t*>(handle)) != 0 && errno == EINTR) {
    }
}
