// Large memory: every byte asked for can be written and read back; nothing is given for no bytes.
#include "platform/large_memory.h"

#include <cstring>
#include <gtest/gtest.h>
#include <limits>

using namespace cv;

TEST(LargeMemory, HoldsEveryByteAskedFor) {
    // Less than a huge page, exactly one, and a picture of a window's size across several.
    for (const std::size_t bytes :
         {std::size_t(2), std::size_t(4097), std::size_t(2) << 20, std::size_t(1400) * 900 * 4}) {
        SCOPED_TRACE(bytes);
        auto* memory = static_cast<unsigned char*>(largeMemory(bytes));
        ASSERT_NE(memory, nullptr);
        std::memset(memory, 0x5a, bytes);
        memory[bytes - 1] = 0xa5;
        EXPECT_EQ(memory[0], 0x5a);
        EXPECT_EQ(memory[bytes - 1], 0xa5);
        freeLargeMemory(memory);
    }
}

TEST(LargeMemory, NoBytesOrMoreThanThereCanBeGiveNothing) {
    EXPECT_EQ(largeMemory(0), nullptr);
    EXPECT_EQ(largeMemory(std::numeric_limits<std::size_t>::max()), nullptr);
    freeLargeMemory(nullptr);
}
