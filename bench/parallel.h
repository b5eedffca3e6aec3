// Runs fn(0) .. fn(count - 1) on a few threads. Only for building the
// cache; every measurement runs on one thread.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <thread>
#include <vector>

namespace bench {

template <typename Fn>
void ParallelFor(size_t count, int threads, Fn fn) {
    std::atomic<size_t> next{0};
    auto work = [&] {
        for (size_t i = next++; i < count; i = next++) fn(i);
    };
    std::vector<std::thread> pool;
    for (int t = 1; t < std::max(threads, 1); ++t) pool.emplace_back(work);
    work();
    for (std::thread& thread : pool) thread.join();
}

} // namespace bench
