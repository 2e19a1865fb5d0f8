// Counts what happens on the audio thread: this test binary puts its own malloc family, mutex
// lock and write functions in front of the C library's, and counts each call made while the
// calling thread is inside the mixer's render callback.
#include "rt_counters.h"

#include "engine/audio/rt/audio_thread.h"

#include <dlfcn.h>
#include <pthread.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cstdio>

// The wrappers below forward to these glibc entry points. Calling malloc or write by its usual
// name there would land in the wrapper again and recurse without end.
extern "C"
{
void* __libc_malloc (size_t);
void __libc_free (void*);
void* __libc_calloc (size_t, size_t);
void* __libc_realloc (void*, size_t);
void* __libc_memalign (size_t, size_t);
ssize_t __write (int, const void*, size_t);
ssize_t __pwrite64 (int, const void*, size_t, off_t);
size_t _IO_fwrite (const void*, size_t, size_t, FILE*);
}
// Ties each real_ name to a versioned glibc symbol, so the lock wrappers reach the library
// although this binary defines the public names itself. The tag is the x86-64 baseline version; a
// glibc port with another baseline needs another tag.
__asm__ (".symver real_pthread_mutex_lock,__pthread_mutex_lock@GLIBC_2.2.5");
__asm__ (".symver real_pthread_rwlock_rdlock,__pthread_rwlock_rdlock@GLIBC_2.2.5");
__asm__ (".symver real_pthread_rwlock_wrlock,__pthread_rwlock_wrlock@GLIBC_2.2.5");
extern "C" int real_pthread_mutex_lock (pthread_mutex_t*);
extern "C" int real_pthread_rwlock_rdlock (pthread_rwlock_t*);
extern "C" int real_pthread_rwlock_wrlock (pthread_rwlock_t*);

namespace rtcount
{
// Constant-initialised, so a malloc made before any constructor has run already finds valid
// counters.
std::atomic<long> allocations { 0 }, locks { 0 }, writes { 0 };

namespace
{
// Runs inside malloc and the lock functions, so it must not allocate or lock itself. Relaxed order
// is enough because no other data is published through the counters.
inline void count (std::atomic<long>& c)
{
    if (engine::audio::rt::inAudioCallback())
        c.fetch_add (1, std::memory_order_relaxed);
}
using WritevFn = ssize_t (*) (int, const iovec*, int);
WritevFn realWritev = nullptr;
// Looked up at load time, ahead of the tests, so that the writev wrapper never has to call dlsym
// from the audio thread.
__attribute__ ((constructor)) void init() { realWritev = (WritevFn) dlsym (RTLD_NEXT, "writev"); }
} // namespace

// The totals are never reset; callers take two snapshots and compare them.
Counts now() { return { allocations.load(), locks.load(), writes.load() }; }
} // namespace rtcount

using rtcount::count;

extern "C"
{
void* malloc (size_t n) { count (rtcount::allocations); return __libc_malloc (n); }
// Freeing null does no heap work, so it is not counted; any other free counts as an allocation.
void free (void* p) { if (p != nullptr) count (rtcount::allocations); __libc_free (p); }
void* calloc (size_t a, size_t b) { count (rtcount::allocations); return __libc_calloc (a, b); }
void* realloc (void* p, size_t n) { count (rtcount::allocations); return __libc_realloc (p, n); }
void* memalign (size_t a, size_t n) { count (rtcount::allocations); return __libc_memalign (a, n); }
void* aligned_alloc (size_t a, size_t n) { count (rtcount::allocations); return __libc_memalign (a, n); }
int posix_memalign (void** out, size_t a, size_t n)
{
    count (rtcount::allocations);
    *out = __libc_memalign (a, n);
    // This function reports failure through its return value, so a null block becomes a nonzero
    // result.
    return *out == nullptr ? 12 : 0;
}

int pthread_mutex_lock (pthread_mutex_t* m) { count (rtcount::locks); return real_pthread_mutex_lock (m); }
int pthread_rwlock_rdlock (pthread_rwlock_t* l) { count (rtcount::locks); return real_pthread_rwlock_rdlock (l); }
int pthread_rwlock_wrlock (pthread_rwlock_t* l) { count (rtcount::locks); return real_pthread_rwlock_wrlock (l); }

ssize_t write (int fd, const void* b, size_t n) { count (rtcount::writes); return __write (fd, b, n); }
ssize_t pwrite64 (int fd, const void* b, size_t n, off_t o) { count (rtcount::writes); return __pwrite64 (fd, b, n, o); }
ssize_t pwrite (int fd, const void* b, size_t n, off_t o) { count (rtcount::writes); return __pwrite64 (fd, b, n, o); }
ssize_t writev (int fd, const iovec* v, int n) { count (rtcount::writes); return rtcount::realWritev (fd, v, n); }
// Counts calls, not bytes: a zero-length fwrite still adds one.
size_t fwrite (const void* p, size_t s, size_t n, FILE* f) { count (rtcount::writes); return _IO_fwrite (p, s, n, f); }
}
