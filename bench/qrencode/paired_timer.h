#pragma once

#include <ctime>

// CPU time of this thread in seconds. Paired benchmarks time two contenders alternately inside
// one loop, so that a busy machine slows both alike and their ratio stays meaningful.
inline double ThreadSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}
