/*
 * Checks that a copy-on-write list behaves like a plain vector while its copies share elements.
 * Each test edits one copy and then looks at both, or compares the JSON and hash with those of the
 * same values.
 */
#include <gtest/gtest.h>

#include <string>

#include "model/CowVector.h"
#include "model/CowVectorJson.h"
#include "model/Json.h"

namespace pelmora {
namespace {

TEST(CowVector, CopiesShareUntilAnElementChanges) {
    CowVector<std::string> a{"one", "two", "three"};
    CowVector<std::string> b = a;
    b.mutableAt(1) += "!";
    EXPECT_EQ(a[1], "two");
    EXPECT_EQ(b[1], "two!");
    EXPECT_TRUE(a.sharesElement(b, 0));
    EXPECT_FALSE(a.sharesElement(b, 1));
    EXPECT_TRUE(a.sharesElement(b, 2));
    EXPECT_NE(a, b);
    // Equality goes by value, so writing the old text back makes the lists equal again.
    b.set(1, "two");
    EXPECT_EQ(a, b);
}

TEST(CowVector, StructuralEditsLeaveCopiesAlone) {
    CowVector<int> a{1, 2, 3, 4};
    CowVector<int> b = a;
    // Step by step: 1 2 3 4 5, then 2 3 4 5, then 2 9 3 4 5, then 9 3 4 2 5. The target of `move`
    // is the index after the element has been taken out.
    b.push_back(5);
    b.erase(0);
    b.insert(1, 9);
    b.move(0, 3);
    EXPECT_EQ(a.toVector(), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(b.toVector(), (std::vector<int>{9, 3, 4, 2, 5}));
    b.stableSort([](int x, int y) { return x < y; });
    EXPECT_EQ(b.toVector(), (std::vector<int>{2, 3, 4, 5, 9}));
    EXPECT_EQ(b.eraseIf([](int x) { return x % 2 == 1; }), 3u);
    EXPECT_EQ(b.toVector(), (std::vector<int>{2, 4}));
    CowVector<int> empty;
    EXPECT_TRUE(empty.empty());
    EXPECT_EQ(empty.begin(), empty.end());
    empty.push_back(1);
    EXPECT_EQ(empty.size(), 1u);
}

TEST(CowVector, JsonAndHashAreThoseOfTheList) {
    CowVector<double> v{1, 2.5};
    EXPECT_EQ(json::dump(json::encode(v)), "[1,2.5]");
    EXPECT_EQ(json::decode<CowVector<double>>(json::parse("[1,2.5]")), v);
    EXPECT_EQ(hashValue(v), hashValue(CowVector<double>{1, 2.5}));
    EXPECT_ANY_THROW(json::decode<CowVector<double>>(json::parse("[1,true]")));
}

}  // namespace
}  // namespace pelmora
