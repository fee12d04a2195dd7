#include "base/freedmemory.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

long rssAnonKb()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("RssAnon:", 0) == 0)
            return std::stol(line.substr(8));
    return -1;
}

TEST(FreedMemory, WhatAWorkerAllocatedAndAnotherThreadFreedGoesBackToTheSystem)
{
#if !defined(__GLIBC__)
    GTEST_SKIP() << "the C library offers no hand-back";
#endif
    if (rssAnonKb() < 0)
        GTEST_SKIP() << "no /proc/self/status";
    // As a playlist scan does: a worker fills its own arena with many small results, the UI
    // thread frees them later, and one block that lives on sits above them, so the allocator
    // cannot shrink the arena by itself.
    constexpr int kBlocks = 20000, kSize = 2000; // about 40 MB
    std::vector<char *> blocks;
    char *survivor = nullptr;
    std::thread([&] {
        blocks.reserve(kBlocks);
        for (int i = 0; i < kBlocks; ++i) {
            blocks.push_back(static_cast<char *>(std::malloc(kSize)));
            std::memset(blocks.back(), 1, kSize);
        }
        survivor = static_cast<char *>(std::malloc(64));
        std::memset(survivor, 1, 64);
    }).join();
    for (char *b : blocks)
        std::free(b);
    const long kept = rssAnonKb();

    ASSERT_TRUE(orva3::ReturnFreedMemory());
    const long after = rssAnonKb();
    std::free(survivor);
    EXPECT_GT(kept - after, long(kBlocks) * kSize / 1024 * 3 / 4)
        << "kept " << kept << " kB, after " << after << " kB";
}

} // namespace
