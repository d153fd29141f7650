// A plug-in library's threads end before its code goes.
//
// JUCE detaches the threads it starts (its timer thread, its message thread)
// and, when told to stop, waits only until their work is done: a thread may
// still be returning through this library's code when the host unloads it
// right after the last instance. Linked with --wrap=pthread_create and
// --wrap=pthread_detach, every thread this library's code starts stays
// joinable instead; threads that have finished are reaped as new ones start,
// and the library's destructor, which runs before its code is unmapped, joins
// those whose work is done. A thread still working then (a host exiting with
// instances alive) is left as JUCE left it: waiting for it could hang the exit.

#include <pthread.h>

#include <atomic>
#include <mutex>
#include <ctime>

extern "C" int __real_pthread_create (pthread_t*, const pthread_attr_t*, void* (*) (void*), void*);
extern "C" int __real_pthread_detach (pthread_t);

namespace
{
struct OwnThread
{
    void* (*routine) (void*);
    void* argument;
    pthread_t id {};
    std::atomic<bool> finished { false };
    bool detachedByCaller = false;
    OwnThread* next = nullptr;
};

std::mutex listLock;
OwnThread* ownThreads = nullptr; // guarded by listLock

// Past its routine, a thread only returns through here into the C library's
// exit path, which a join waits for.
void* runAndMark (void* started)
{
    auto* thread = static_cast<OwnThread*> (started);
    void* result = thread->routine (thread->argument);
    thread->finished.store (true, std::memory_order_release);
    return result;
}

// A finished thread is at most a few instructions from its end; the bound
// keeps an unforeseen wait (a lock its exit path takes) from hanging anyone.
bool joinFinished (OwnThread& thread)
{
    timespec deadline {};
    clock_gettime (CLOCK_REALTIME, &deadline);
    deadline.tv_sec += 1;
    return pthread_timedjoin_np (thread.id, nullptr, &deadline) == 0;
}

// With listLock held: forgets the threads that have finished, joining those
// their starter detached; when unloading, forgets every thread.
void forget (bool unloading)
{
    for (auto** link = &ownThreads; *link != nullptr;)
    {
        auto* thread = *link;
        const bool finished = thread->finished.load (std::memory_order_acquire);

        if (! finished && ! unloading)
        {
            link = &thread->next;
            continue;
        }

        if (thread->detachedByCaller && ! (finished && joinFinished (*thread)))
            __real_pthread_detach (thread->id);

        *link = thread->next;
        delete thread;
    }
}

__attribute__ ((destructor)) void joinOwnThreadsBeforeUnload()
{
    const std::lock_guard<std::mutex> lock (listLock);
    forget (true);
}
} // namespace

extern "C" __attribute__ ((visibility ("hidden"))) int
__wrap_pthread_create (pthread_t* id, const pthread_attr_t* attributes, void* (*routine) (void*), void* argument)
{
    int detachState = PTHREAD_CREATE_JOINABLE;

    if (attributes != nullptr)
        pthread_attr_getdetachstate (attributes, &detachState);

    if (detachState != PTHREAD_CREATE_JOINABLE)
        return __real_pthread_create (id, attributes, routine, argument);

    auto* thread = new OwnThread { routine, argument };

    const std::lock_guard<std::mutex> lock (listLock);
    forget (false);
    const int result = __real_pthread_create (&thread->id, attributes, runAndMark, thread);

    if (result == 0)
    {
        *id = thread->id;
        thread->next = ownThreads;
        ownThreads = thread;
    }
    else
    {
        delete thread;
    }

    return result;
}

extern "C" __attribute__ ((visibility ("hidden"))) int __wrap_pthread_detach (pthread_t id)
{
    const std::lock_guard<std::mutex> lock (listLock);

    for (auto* thread = ownThreads; thread != nullptr; thread = thread->next)
    {
        if (pthread_equal (thread->id, id) && ! thread->detachedByCaller)
        {
            thread->detachedByCaller = true;
            return 0;
        }
    }

    return __real_pthread_detach (id);
}
