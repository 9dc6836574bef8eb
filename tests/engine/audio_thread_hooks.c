// The process-wide entry points the audio thread watch replaces. Each tells the watch what
// kind of call it is, then does what the C library would have done. Written in C so that
// the definitions match the C library's declarations exactly.
#define _GNU_SOURCE
#include "audio_thread_hooks.h"

#include <dlfcn.h>
#include <errno.h>
#include <linux/futex.h>
#include <pthread.h>
#include <semaphore.h>
#include <stdarg.h>
#include <stdlib.h>
#include <sys/syscall.h>
#include <time.h>

// Glibc's own allocator, under the names it exports for replacements like this one.
extern void* __libc_malloc(size_t size);
extern void __libc_free(void* pointer);
extern void* __libc_calloc(size_t count, size_t size);
extern void* __libc_realloc(void* pointer, size_t size);
extern void* __libc_memalign(size_t alignment, size_t size);
extern void* __libc_valloc(size_t size);
extern void* __libc_pvalloc(size_t size);
// And its lock entry points under the second names it keeps for old programs (the x86-64
// base version): reaching these needs no symbol lookup, which could itself take a lock.
#define VELKIN_LIBC_LOCK(name, type)                                                               \
    extern int libc_##name(type* lock);                                                            \
    __asm__(".symver libc_" #name ", __" #name "@GLIBC_2.2.5");
VELKIN_LIBC_LOCK(pthread_mutex_lock, pthread_mutex_t)
VELKIN_LIBC_LOCK(pthread_mutex_trylock, pthread_mutex_t)
VELKIN_LIBC_LOCK(pthread_rwlock_rdlock, pthread_rwlock_t)
VELKIN_LIBC_LOCK(pthread_rwlock_wrlock, pthread_rwlock_t)
VELKIN_LIBC_LOCK(pthread_rwlock_tryrdlock, pthread_rwlock_t)
VELKIN_LIBC_LOCK(pthread_rwlock_trywrlock, pthread_rwlock_t)

void* malloc(size_t size) {
    velkin_note_audio_thread_break(velkin_allocation);
    return __libc_malloc(size);
}

void free(void* pointer) {
    if (pointer != NULL) {
        velkin_note_audio_thread_break(velkin_free);
    }
    __libc_free(pointer);
}

void* calloc(size_t count, size_t size) {
    velkin_note_audio_thread_break(velkin_allocation);
    return __libc_calloc(count, size);
}

void* realloc(void* pointer, size_t size) {
    velkin_note_audio_thread_break(velkin_allocation);
    return __libc_realloc(pointer, size);
}

void* memalign(size_t alignment, size_t size) {
    velkin_note_audio_thread_break(velkin_allocation);
    return __libc_memalign(alignment, size);
}

void* aligned_alloc(size_t alignment, size_t size) {
    velkin_note_audio_thread_break(velkin_allocation);
    return __libc_memalign(alignment, size);
}

int posix_memalign(void** out, size_t alignment, size_t size) {
    velkin_note_audio_thread_break(velkin_allocation);
    if (alignment % sizeof(void*) != 0 || (alignment & (alignment - 1)) != 0) {
        return EINVAL;
    }
    void* memory = __libc_memalign(alignment, size);
    if (memory == NULL) {
        return ENOMEM;
    }
    *out = memory;
    return 0;
}

void* valloc(size_t size) {
    velkin_note_audio_thread_break(velkin_allocation);
    return __libc_valloc(size);
}

void* pvalloc(size_t size) {
    velkin_note_audio_thread_break(velkin_allocation);
    return __libc_pvalloc(size);
}

#define VELKIN_LOCK(name, type)                                                                    \
    int name(type* lock) {                                                                         \
        velkin_note_audio_thread_break(velkin_lock);                                               \
        return libc_##name(lock);                                                                  \
    }

VELKIN_LOCK(pthread_mutex_lock, pthread_mutex_t)
VELKIN_LOCK(pthread_mutex_trylock, pthread_mutex_t)
VELKIN_LOCK(pthread_rwlock_rdlock, pthread_rwlock_t)
VELKIN_LOCK(pthread_rwlock_wrlock, pthread_rwlock_t)
VELKIN_LOCK(pthread_rwlock_tryrdlock, pthread_rwlock_t)
VELKIN_LOCK(pthread_rwlock_trywrlock, pthread_rwlock_t)

// The rest go to the next definition after this executable's: the C library's.
#define VELKIN_FORWARD(type, name, params, args)                                                   \
    type name params {                                                                             \
        velkin_note_audio_thread_break(velkin_lock);                                               \
        static type(*real) params;                                                                 \
        if (__atomic_load_n(&real, __ATOMIC_ACQUIRE) == NULL) {                                    \
            __atomic_store_n(&real, (type(*) params)dlsym(RTLD_NEXT, #name), __ATOMIC_RELEASE);    \
        }                                                                                          \
        return real args;                                                                          \
    }

VELKIN_FORWARD(int, pthread_mutex_timedlock, (pthread_mutex_t * m, const struct timespec* t),
               (m, t))
VELKIN_FORWARD(int, pthread_mutex_clocklock,
               (pthread_mutex_t * m, clockid_t c, const struct timespec* t), (m, c, t))
VELKIN_FORWARD(int, pthread_rwlock_timedrdlock, (pthread_rwlock_t * l, const struct timespec* t),
               (l, t))
VELKIN_FORWARD(int, pthread_rwlock_timedwrlock, (pthread_rwlock_t * l, const struct timespec* t),
               (l, t))
VELKIN_FORWARD(int, pthread_rwlock_clockrdlock,
               (pthread_rwlock_t * l, clockid_t c, const struct timespec* t), (l, c, t))
VELKIN_FORWARD(int, pthread_rwlock_clockwrlock,
               (pthread_rwlock_t * l, clockid_t c, const struct timespec* t), (l, c, t))
VELKIN_FORWARD(int, pthread_spin_lock, (pthread_spinlock_t * l), (l))
VELKIN_FORWARD(int, pthread_spin_trylock, (pthread_spinlock_t * l), (l))
VELKIN_FORWARD(int, sem_wait, (sem_t * s), (s))
VELKIN_FORWARD(int, sem_trywait, (sem_t * s), (s))
VELKIN_FORWARD(int, sem_timedwait, (sem_t * s, const struct timespec* t), (s, t))
VELKIN_FORWARD(int, sem_clockwait, (sem_t * s, clockid_t c, const struct timespec* t), (s, c, t))

static int isFutexWait(long number, long operation) {
#ifdef SYS_futex_waitv
    if (number == SYS_futex_waitv) {
        return 1;
    }
#endif
    if (number != SYS_futex) {
        return 0;
    }
    switch (operation & FUTEX_CMD_MASK) {
    case FUTEX_WAIT:
    case FUTEX_WAIT_BITSET:
    case FUTEX_WAIT_REQUEUE_PI:
    case FUTEX_LOCK_PI:
#ifdef FUTEX_LOCK_PI2
    case FUTEX_LOCK_PI2:
#endif
        return 1;
    default:
        return 0;
    }
}

// The C++ library's atomic waits and Qt's mutexes reach the kernel through here. No system
// call takes more than six arguments; reading six from a shorter list only reads registers
// and stack the caller owns.
long syscall(long number, ...) {
    va_list list;
    va_start(list, number);
    long a[6];
    for (int i = 0; i < 6; ++i) {
        a[i] = va_arg(list, long);
    }
    va_end(list);
    if (isFutexWait(number, a[1])) {
        velkin_note_audio_thread_break(velkin_wait);
    }
    static long (*real)(long, ...);
    if (__atomic_load_n(&real, __ATOMIC_ACQUIRE) == NULL) {
        __atomic_store_n(&real, (long (*)(long, ...))dlsym(RTLD_NEXT, "syscall"), __ATOMIC_RELEASE);
    }
    return real(number, a[0], a[1], a[2], a[3], a[4], a[5]);
}
