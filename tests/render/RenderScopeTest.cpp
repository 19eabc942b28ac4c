/*
 * Indexes designs and scenes by identifier and checks that a duplicate design is dropped and does
 * not replace the first.
 */
#include <gtest/gtest.h>

#include "render/RenderScope.h"

namespace pelmora {
namespace {

TEST(RenderScope, IndexesByIdentifierAndTheFirstOfAnIdentifierWins) {
    Design first;
    first.name = "first";
    // The copy keeps the identifier and changes only its name, so three designs leave two entries.
    Design twin = first;
    twin.name = "twin";
    Design other;
    Scene3D scene;
    scene.id = Uuid::random();

    RenderScope scope = RenderScope::init(std::vector<Design>{first, twin, other}, {scene});
    EXPECT_EQ(scope.depth, 0);
    ASSERT_EQ(scope.designs.size(), 2u);
    EXPECT_EQ(scope.designs.at(first.id).name, "first");
    EXPECT_EQ(scope.scenes.count(scene.id), 1u);
}

}  // namespace
}  // namespace pelmora
