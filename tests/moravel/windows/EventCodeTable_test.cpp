/*
 * Checks that a code table copies out nothing until it is set, cuts or zero-fills its input to a
 * fixed size, and copies out nothing again once cleared.
 */
#include "support/Gtest.h"

#include "moravel/windows/EventCodeTable.h"

#include <vector>

namespace {

TEST(EventCodeTable, SetCopiesAtMostTheTableAndZeroesTheRest)
{
    CEventCodeTable table;
    uint32_t out[kEventCodeTableWords];
    EXPECT_EQ(table.CopyTo(out), nullptr);
    std::vector<uint32_t> words(kEventCodeTableWords + 8, 0x1203);
    table.Set(words.data(), static_cast<int>(words.size()));
    ASSERT_EQ(table.CopyTo(out), out);
    EXPECT_EQ(out[kEventCodeTableWords - 1], 0x1203u);
    // Shorter than the table: the 0x1203 words set before must not show through from word 2 on.
    const uint32_t two[2] = {0x1000, 0x1201};
    table.Set(two, 2);
    ASSERT_EQ(table.CopyTo(out), out);
    EXPECT_EQ(out[1], 0x1201u);
    EXPECT_EQ(out[2], 0u);
    EXPECT_EQ(out[kEventCodeTableWords - 1], 0u);
    table.Set(nullptr, 5);  // no words: an empty table
    ASSERT_EQ(table.CopyTo(out), out);
    EXPECT_EQ(out[0], 0u);
    table.Clear();
    EXPECT_EQ(table.CopyTo(out), nullptr);
}

}  // namespace
