// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The memory the game and a worker both map: what one side writes the
// other reads, and a side told of more bytes than the region holds maps
// nothing, whatever the system.

#include "shared/SharedRegion.h"

#include <gtest/gtest.h>

#include <cstring>

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace {

// The handle as the other side gets it: its own, to the same memory.
SharedRegion::Handle handedOver(const SharedRegion& region)
{
#ifdef _WIN32
    HANDLE copy = nullptr;
    EXPECT_TRUE(DuplicateHandle(GetCurrentProcess(), region.handle(), GetCurrentProcess(), &copy,
                                FILE_MAP_READ | FILE_MAP_WRITE, FALSE, 0));
    return copy;
#else
    return dup(region.handle());
#endif
}

TEST(SharedRegion, AdoptedItIsTheSameMemory)
{
    const SharedRegion made = SharedRegion::make(5000);
    ASSERT_FALSE(made.empty());
    std::memcpy(made.data() + 4990, "korvandi", 8);
    const SharedRegion adopted = SharedRegion::adopt(handedOver(made), 5000);
    ASSERT_FALSE(adopted.empty());
    EXPECT_EQ(adopted.size(), 5000u);
    EXPECT_EQ(std::memcmp(adopted.data() + 4990, "korvandi", 8), 0);
    adopted.data()[0] = 7;
    EXPECT_EQ(made.data()[0], 7);
}

// Told of a page more than there is, a side would read past the region's
// end; the region is refused instead.
TEST(SharedRegion, ClaimedLargerThanItIsMapsNothing)
{
    const SharedRegion made = SharedRegion::make(5000);
    ASSERT_FALSE(made.empty());
    EXPECT_TRUE(SharedRegion::adopt(handedOver(made), 5000 + 65536).empty());
}

// A file of no bytes still has a region to hand over.
TEST(SharedRegion, OfNoBytesHoldsOne)
{
    const SharedRegion made = SharedRegion::make(0);
    ASSERT_FALSE(made.empty());
    EXPECT_EQ(made.size(), 1u);
    EXPECT_FALSE(SharedRegion::adopt(handedOver(made), 0).empty());
}

} // namespace
