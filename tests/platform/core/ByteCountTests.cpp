// Byte counts as file sizes are shown: powers of 1000, never the user's locale.

#include "platform/core/ByteCount.h"

#include <gtest/gtest.h>

namespace pelmora {
namespace {

TEST(ByteCount, FileSizesInPowersOfAThousand) {
    const std::pair<std::int64_t, const char*> cases[] = {
        {0, "Zero KB"},          {1, "1 byte"},          {999, "999 bytes"},
        {1000, "1 KB"},          {1499, "1 KB"},         {999'499, "999 KB"},
        {999'999, "1 MB"},       {1'500'000, "1.5 MB"},  {2'500'000'000, "2.5 GB"},
        {1'234'567'890, "1.23 GB"}, {3'000'000'000'000, "3 TB"},
    };
    for (const auto& [bytes, text] : cases) EXPECT_EQ(formatFileByteCount(bytes), text) << bytes;
}

}  // namespace
}  // namespace pelmora
