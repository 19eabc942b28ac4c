#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "model/Design.h"

namespace pelmora {
namespace {

// A page built from short names: each layer is named after its handle, groups start with
// "G", adjustment layers with "J", text layers with "T"; everything else is a shape.
class Page {
public:
    Layer& add(const std::string& name, std::optional<std::string> parent = std::nullopt,
               std::optional<bool> clipped = std::nullopt, Rect frame = {{0, 0}, {10, 10}}) {
        Layer l;
        l.id = idOf(name);
        l.name = name;
        if (name[0] == 'G')
            l.content = LayerContent::group(GroupContent{});
        else if (name[0] == 'J')
            l.content = LayerContent::adjustment(AdjustmentLayerContent{});
        else if (name[0] == 'T')
            l.content = LayerContent::text(TextContent{"Hi", TextStyle{}});
        else
            l.content = LayerContent::shape(ShapeContent{});
        if (parent) l.parentID = idOf(*parent);
        l.clipped = clipped;
        l.frame = frame;
        design.layers.push_back(l);
        return design.layers.mutableAt(design.layers.size() - 1);
    }
    Layer& at(const std::string& name) { return design.layers.mutableAt(*index(name)); }
    const Layer& get(const std::string& name) const { return design.layers[*index(name)]; }
    std::optional<std::size_t> index(const std::string& name) const {
        return design.findLayerIndex(idOf(name));
    }

    Uuid idOf(const std::string& name) const {
        auto [it, added] = ids.try_emplace(name, Uuid{});
        if (added) it->second = Uuid::random();
        return it->second;
    }
    std::set<Uuid> idsOf(std::initializer_list<std::string> names) const {
        std::set<Uuid> out;
        for (const auto& n : names) out.insert(idOf(n));
        return out;
    }

    // "a b G(c d)": the stacking order, with each layer's valid parent as "name<parent".
    std::string order() const {
        std::ostringstream out;
        for (const Layer& l : design.layers) {
            if (out.tellp() > 0) out << ' ';
            out << l.name;
            if (auto p = design.findParentGroupID(l)) out << '<' << nameOf(*p);
            if (l.clipped) out << (*l.clipped ? "^" : "^false");
        }
        return out.str();
    }
    // Gives a layer made by an edit a handle.
    void name(const std::string& handle, const Uuid& id) { ids[handle] = id; }
    std::string nameOf(const Uuid& id) const {
        for (const auto& [name, value] : ids)
            if (value == id) return name;
        return "?";
    }

    Design design;

private:
    mutable std::map<std::string, Uuid> ids;
};

std::string names(const std::vector<Layer>& layers) {
    std::string out;
    for (const Layer& l : layers) out += (out.empty() ? "" : " ") + l.name;
    return out;
}

TEST(LayerTreeQueries, InvalidLinksCountAsTopLevelAndNormalisingClearsThem) {
    Page p;
    p.add("T1");
    p.add("a", "T1");     // names a text layer
    p.add("b", "b");      // names itself
    p.add("c", "ghost");  // names no layer
    p.add("G1");
    p.add("d", "G1");
    for (const char* n : {"a", "b", "c"}) {
        EXPECT_FALSE(p.design.findParentGroupID(p.get(n))) << n;
        EXPECT_TRUE(p.design.findAncestors(p.idOf(n)).empty()) << n;
    }
    EXPECT_EQ(names(p.design.findChildLayers(std::nullopt)), "T1 a b c G1");
    EXPECT_EQ(names(p.design.findChildLayers(p.idOf("G1"))), "d");
    EXPECT_TRUE(p.design.findChildLayers(p.idOf("T1")).empty());
    EXPECT_TRUE(p.design.findChildLayers(p.idOf("ghost")).empty());
    EXPECT_TRUE(p.design.findDescendants(p.idOf("T1")).empty());
    EXPECT_EQ(names(p.design.findLayerWithDescendants(p.idOf("a"))), "a");
    EXPECT_TRUE(p.design.findLayerWithDescendants(p.idOf("ghost")).empty());

    p.design.normalizeLayerTree();
    for (const char* n : {"a", "b", "c"}) EXPECT_FALSE(p.get(n).parentID) << n;
    EXPECT_EQ(p.order(), "T1 a b c d<G1 G1");
}

TEST(LayerTreeNormalize, PageWithoutTreeOrClippingStaysUntouched) {
    Page p;
    p.add("a", std::nullopt, false);
    p.add("b");
    p.add("c", std::nullopt, false);
    Design before = p.design;
    p.design.normalizeLayerTree();
    EXPECT_EQ(p.order(), "a^false b c^false");
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_TRUE(p.design.layers.sharesElement(before.layers, i));
}

TEST(LayerTreeNormalize, RestacksMembersBelowTheirGroupKeepingOrder) {
    Page p;
    p.add("m1", "G1");
    p.add("other");
    p.add("m2", "G1");
    p.add("G1");
    p.design.normalizeLayerTree();
    EXPECT_EQ(p.order(), "other m1<G1 m2<G1 G1");

    // Nested: the inner group's run lies inside the outer one's, each list in its order.
    Page q;
    q.add("G2", "G1");
    q.add("x");
    q.add("G1");
    q.add("n1", "G2");
    q.add("m1", "G1");
    q.add("n2", "G2");
    q.design.normalizeLayerTree();
    EXPECT_EQ(q.order(), "x n1<G2 n2<G2 G2<G1 m1<G1 G1");
    EXPECT_EQ(names(q.design.findDescendants(q.idOf("G1"))), "G2 n1 n2 m1");
    EXPECT_EQ(names(q.design.findAncestors(q.idOf("n1"))), "G2 G1");
}

TEST(LayerTreeNormalize, ClippingFlags) {
    Page p;
    p.add("a", std::nullopt, true);  // lowest of the top level
    p.add("b", std::nullopt, true);
    p.add("c", std::nullopt, false);
    p.add("G1");
    p.add("m1", "G1", true);  // lowest of its group
    p.add("m2", "G1", true);
    p.design.normalizeLayerTree();
    EXPECT_EQ(p.order(), "a b^ c m1<G1 m2<G1^ G1");
}

// Links A to B, B to C, C to B: the walk from A ends at B again and clears A's link, the walk
// from B clears B's; C stays in B.
TEST(LayerTreeLoops, QueriesEndAndNormalisingBreaksTheLoop) {
    Page p;
    p.add("GA", "GB");
    p.add("GB", "GC");
    p.add("GC", "GB");
    p.add("x", "GC");
    const Design& d = p.design;

    EXPECT_EQ(names(d.findAncestors(p.idOf("GA"))), "GB GC");
    EXPECT_EQ(names(d.findAncestors(p.idOf("x"))), "GC GB");
    EXPECT_EQ(names(d.findDescendants(p.idOf("GB"))), "GA GC x");
    EXPECT_EQ(names(d.findDescendants(p.idOf("GC"))), "GB GA x");
    EXPECT_EQ(names(d.findLayerWithDescendants(p.idOf("GC"))), "GC GB GA x");
    EXPECT_EQ(d.expandWithDescendants(p.idsOf({"GC"})), p.idsOf({"GA", "GB", "GC", "x"}));
    EXPECT_TRUE(d.isEffectivelyVisible(p.idOf("x")));
    EXPECT_FALSE(d.isEffectivelyLocked(p.idOf("x")));
    EXPECT_TRUE(d.findTopmostSelected(p.idsOf({"GB", "GC"})).empty());
    // A move into a member of the loop is refused: the target is one of its descendants.
    Design before = d;
    p.design.moveLayer(p.idOf("GB"), p.idOf("GC"), std::nullopt);
    EXPECT_EQ(p.design, before);

    p.design.normalizeLayerTree();
    EXPECT_FALSE(p.get("GA").parentID);
    EXPECT_FALSE(p.get("GB").parentID);
    EXPECT_EQ(p.order(), "GA x<GC GC<GB GB");

    // Two groups naming each other, and a loop the page reaches only through a member.
    Page q;
    q.add("G1", "G2");
    q.add("G2", "G1");
    q.add("y", "G1");
    EXPECT_EQ(names(q.design.findDescendants(q.idOf("G1"))), "G2 y");
    q.design.updateGroupFrames();
    q.design.ungroupLayer(q.idOf("G1"));  // G2 takes y and its own self-link is cleared
    EXPECT_EQ(q.order(), "y<G2 G2");
}

TEST(LayerTreeGroup, GroupsTwoTopLevelLayersDirectlyBelowTheNewGroup) {
    Page p;
    for (int i = 0; i < 7; ++i) p.add(std::string(1, char('a' + i)));
    p.at("c").frame = {{10, 20}, {30, 40}};
    p.at("f").frame = {{100, 0}, {-20, 10}};  // standardized: x 80...100
    auto id = p.design.groupLayers(p.idsOf({"c", "f"}), "New");
    ASSERT_TRUE(id);
    auto group = p.design.findLayer(*id);
    ASSERT_TRUE(group);
    p.name("New", *id);
    EXPECT_EQ(p.order(), "a b d e c<New f<New New g");
    EXPECT_EQ(group->frame, (Rect{{10, 0}, {90, 60}}));
    ASSERT_TRUE(group->content.get<LayerContent::Group>());
    EXPECT_EQ(*group->content.get<LayerContent::Group>(), (GroupContent{true, false}));
    EXPECT_FALSE(group->parentID);
    EXPECT_FALSE(group->clipped);
    EXPECT_EQ(group->opacity, 1);
    EXPECT_TRUE(group->isVisible);

    EXPECT_FALSE(p.design.groupLayers(p.idsOf({"ghost"}), "Group"));
}

TEST(LayerTreeGroup, SelectionAcrossTheTree) {
    // A group and one of its own members: only the group is taken, the member stays in it.
    Page p;
    p.add("a");
    p.add("m", "G1");
    p.add("G1");
    auto id = p.design.groupLayers(p.idsOf({"G1", "m"}), "New");
    ASSERT_TRUE(id);
    p.name("New", *id);
    EXPECT_EQ(p.order(), "a m<G1 G1<New New");

    // Layers of two groups leave them; the new group goes into the group of the highest.
    Page q;
    q.add("x", "G1");
    q.add("G1");
    q.add("y", "G2");
    q.add("z", "G2");
    q.add("G2");
    id = q.design.groupLayers(q.idsOf({"x", "y"}), "New");
    ASSERT_TRUE(id);
    q.name("New", *id);
    EXPECT_EQ(q.order(), "G1 x<New y<New New<G2 z<G2 G2");
    EXPECT_EQ(q.design.findLayer(*id)->parentID, q.idOf("G2"));
}

TEST(LayerTreeFrames, GroupFramesFollowTheirMembers) {
    Page p;
    p.add("a", "G2", std::nullopt, {{0, 0}, {10, 10}});
    p.add("b", "G2", std::nullopt, {{20, 30}, {5, 5}});
    p.add("G2", "G1", std::nullopt, {{999, 999}, {1, 1}});
    p.add("J1", "G1", std::nullopt, {{-500, -500}, {5, 5}});  // adjustment: not counted
    p.add("c", "G1", std::nullopt, {{40, -10}, {0, 0}});      // an empty frame still counts
    p.add("G1", std::nullopt, std::nullopt, {{7, 7}, {7, 7}});
    p.add("J2", "G3", std::nullopt, {{1, 1}, {1, 1}});
    p.add("G3", std::nullopt, std::nullopt, {{50, 50}, {8, 8}});
    Design before = p.design;
    p.design.updateGroupFrames();
    EXPECT_EQ(p.get("G2").frame, (Rect{{0, 0}, {25, 35}}));
    EXPECT_EQ(p.get("G1").frame, (Rect{{0, -10}, {40, 45}}));  // after G2 was refitted
    EXPECT_EQ(p.get("G3").frame, (Rect{{50, 50}, {8, 8}}));    // only an adjustment member
    EXPECT_TRUE(p.design.layers.sharesElement(before.layers, 7));
    EXPECT_TRUE(p.design.layers.sharesElement(before.layers, 0));
}

TEST(LayerTreeUngroup, MembersMoveToTheEnclosingGroupInPlace) {
    Page p;
    p.add("a", "G1");
    p.add("b", "G2");
    p.add("c", "G2", true);
    p.add("G2", "G1");
    p.add("d", "G1");
    p.add("G1");
    p.design.ungroupLayer(p.idOf("G2"));
    EXPECT_EQ(p.order(), "a<G1 b<G1 c<G1^ d<G1 G1");
    p.design.ungroupLayer(p.idOf("G1"));
    EXPECT_EQ(p.order(), "a b c^ d");

    Design before = p.design;
    p.design.ungroupLayer(p.idOf("a"));  // not a group
    p.design.ungroupLayer(p.idOf("ghost"));
    EXPECT_EQ(p.design, before);
}

TEST(LayerTreeMove, PlacesTheBlockAndRefusesMovesIntoItself) {
    auto page = [] {
        Page p;
        p.add("a");
        p.add("m1", "G1");
        p.add("n1", "G2");
        p.add("G2", "G1");
        p.add("G1");
        p.add("GE");
        p.add("b");
        return p;
    };
    struct Case {
        const char* layer;
        std::optional<std::string> target;
        std::optional<std::string> above;
        const char* order;
    };
    const std::vector<Case> cases = {
        {"b", std::nullopt, std::nullopt, "b a m1<G1 n1<G2 G2<G1 G1 GE"},
        {"b", "GE", std::nullopt, "a m1<G1 n1<G2 G2<G1 G1 b<GE GE"},  // empty group
        {"b", "G1", std::nullopt, "a b<G1 m1<G1 n1<G2 G2<G1 G1 GE"},  // below lowest
        {"b", "G1", "m1", "a m1<G1 b<G1 n1<G2 G2<G1 G1 GE"},
        {"b", std::nullopt, "m1", "a b m1<G1 n1<G2 G2<G1 G1 GE"},  // stays in its own list
        {"b", "a", std::nullopt, "b a m1<G1 n1<G2 G2<G1 G1 GE"},   // target not a group
        {"G2", std::nullopt, "a", "a n1<G2 G2 m1<G1 G1 GE b"},     // block comes along
        {"G1", "G1", std::nullopt, nullptr},                       // into itself
        {"G1", "G2", std::nullopt, nullptr},                       // into a descendant
        {"G1", std::nullopt, "n1", nullptr},                       // above its own block
        {"ghost", std::nullopt, std::nullopt, nullptr},
    };
    for (const Case& c : cases) {
        Page p = page();
        p.design.normalizeLayerTree();
        Design before = p.design;
        p.design.moveLayer(p.idOf(c.layer),
                           c.target ? std::optional(p.idOf(*c.target)) : std::nullopt,
                           c.above ? std::optional(p.idOf(*c.above)) : std::nullopt);
        if (c.order)
            EXPECT_EQ(p.order(), c.order) << c.layer;
        else
            EXPECT_EQ(p.design, before) << c.layer;
    }
}

TEST(LayerTreeClipping, BaseAndInsertionPoint) {
    Page p;
    p.add("a");
    p.add("base");
    p.add("c1", std::nullopt, true);
    p.add("c2", std::nullopt, true);
    p.add("top");
    p.add("m1", "G1", true);  // lowest of its list: no base below it
    p.add("m2", "G1", true);
    p.add("G1");
    const Design& d = p.design;
    EXPECT_EQ(d.findClippingBase(p.idOf("c2"))->name, "base");
    EXPECT_FALSE(d.findClippingBase(p.idOf("base")));
    EXPECT_FALSE(d.findClippingBase(p.idOf("m2")));
    EXPECT_FALSE(d.findClippingBase(p.idOf("ghost")));

    using IP = Design::InsertPoint;
    struct Case {
        const char* layer;
        bool join;
        IP expected;
    };
    for (const Case& c : std::vector<Case>{
             {"a", false, {1, false}},
             {"base", false, {4, false}},  // above the whole stack
             {"base", true, {2, true}},    // joins the stack directly above the base
             {"c1", false, {4, false}},
             {"c2", false, {4, false}},
             {"c2", true, {4, true}},
             {"top", true, {5, false}},
             {"m2", false, {7, false}},
             {"ghost", true, {8, false}},
         })
        EXPECT_EQ(d.findInsertIndexAbove(p.idOf(c.layer), c.join), c.expected)
            << c.layer << ' ' << c.join;
}

TEST(LayerTreeQueries, EffectiveStateAndTopmostSelection) {
    Page p;
    p.add("a", "G2");
    p.add("G2", "G1");
    p.add("b", "G1");
    p.add("G1");
    p.add("c");
    p.at("G1").isVisible = false;
    p.at("G2").isLocked = true;
    const Design& d = p.design;
    EXPECT_FALSE(d.isEffectivelyVisible(p.idOf("a")));
    EXPECT_TRUE(d.isEffectivelyVisible(p.idOf("c")));
    EXPECT_FALSE(d.isEffectivelyVisible(p.idOf("ghost")));
    EXPECT_TRUE(d.isEffectivelyLocked(p.idOf("a")));
    EXPECT_FALSE(d.isEffectivelyLocked(p.idOf("b")));
    EXPECT_FALSE(d.isEffectivelyLocked(p.idOf("ghost")));
    EXPECT_EQ(names(d.findTopmostSelected(p.idsOf({"c", "a", "G2", "b"}))), "G2 b c");
    EXPECT_EQ(names(d.findAncestors(p.idOf("a"))), "G2 G1");
    EXPECT_EQ(d.expandWithDescendants(p.idsOf({"G2", "c", "ghost"})),
              p.idsOf({"a", "G2", "c", "ghost"}));
}

}  // namespace
}  // namespace pelmora
