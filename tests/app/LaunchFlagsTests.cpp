#include "app/LaunchFlags.h"

#include <gtest/gtest.h>

#include <vector>

namespace pelmora {
namespace {

TEST(LaunchFlags, ArgumentsCountOnlyWholeAndWithTheirCase) {
    const std::vector<std::string_view> arguments = {"--caption", "--Transcribe", "--offscreen=1",
                                                     "file.mp4"};
    EXPECT_TRUE(LaunchFlags::hasArgument(arguments, "--caption"));
    EXPECT_FALSE(LaunchFlags::hasArgument(arguments, "--transcribe"));
    EXPECT_FALSE(LaunchFlags::hasArgument(arguments, "--offscreen"));
    EXPECT_FALSE(LaunchFlags::hasArgument({}, "--caption"));
}

}  // namespace
}  // namespace pelmora
