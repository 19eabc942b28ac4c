// The tree that the layers' parent links describe, its queries and the edits that restructure
// it. Walks are iterative and end at a layer already met, so neither deep nesting nor links
// that loop (a page read from a file is not normalised) can exhaust the stack.

#include <algorithm>
#include <cstddef>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "model/Design.h"

namespace pelmora {

namespace {

// Stands for "no position": an unknown id in a lookup, the top level where a parent is meant.
constexpr std::size_t npos = static_cast<std::size_t>(-1);

// An index of a list of layers for one operation: the first position of every id, each
// layer's valid parent and the members of every group.
class LayerTree {
public:
    // All ids are entered before any parent is looked up, because a group usually stands above its
    // members and so later in the list. try_emplace keeps the first position of a repeated id. For
    // A (in G), B, G this gives parents 2, npos, npos, members_[2] = {0} and topLevel_ = {1, 2}.
    explicit LayerTree(std::vector<const Layer*> items) : items_(std::move(items)) {
        const std::size_t n = items_.size();
        first_.reserve(n);
        for (std::size_t i = 0; i < n; ++i) first_.try_emplace(items_[i]->id, i);
        parent_.assign(n, npos);
        members_.assign(n, {});
        for (std::size_t i = 0; i < n; ++i) {
            parent_[i] = findValidParent(*items_[i]);
            (parent_[i] == npos ? topLevel_ : members_[parent_[i]]).push_back(i);
        }
    }

    // The tree points into the list and copies nothing, so it must be read before an edit adds,
    // removes or moves layers. Plain positions taken from it stay usable until the order changes.
    static LayerTree of(const CowVector<Layer>& layers) {
        std::vector<const Layer*> items;
        items.reserve(layers.size());
        for (const Layer& layer : layers) items.push_back(&layer);
        return LayerTree(std::move(items));
    }

    std::size_t size() const { return items_.size(); }
    const Layer& at(std::size_t i) const { return *items_[i]; }

    std::size_t indexOf(const Uuid& id) const {
        auto it = first_.find(id);
        return it == first_.end() ? npos : it->second;
    }

    // The position of the layer's valid parent, npos at the top level.
    std::size_t findValidParent(const Layer& layer) const {
        // A layer that names itself counts as top level.
        if (!layer.parentID || *layer.parentID == layer.id) return npos;
        std::size_t p = indexOf(*layer.parentID);
        // The link is judged by the first layer with the id. If that one is no group, a later
        // group with the same id does not help.
        return p != npos && items_[p]->isGroupLayer() ? p : npos;
    }

    std::size_t parentOf(std::size_t i) const { return parent_[i]; }

    // The sibling list whose valid parent is at `parent` (npos: the top level).
    const std::vector<std::size_t>& children(std::size_t parent) const {
        // Takes npos as a real request for the top level, so callers must sort out an unknown id
        // beforehand.
        return parent == npos ? topLevel_ : members_[parent];
    }

    // Depth first, members in stacking order; a layer already listed (the root included)
    // is not listed or entered again.
    std::vector<std::size_t> descendants(std::size_t root) const {
        std::vector<std::size_t> out;
        if (root == npos || !items_[root]->isGroupLayer()) return out;
        std::vector<bool> listed(items_.size(), false);
        listed[root] = true;
        // Members go onto the stack in reverse so that the lowest comes off first. For a group
        // with members at 0 and 2, where 2 is a group holding 1, the result is 0, 2, 1.
        std::vector<std::size_t> pending(members_[root].rbegin(), members_[root].rend());
        while (!pending.empty()) {
            std::size_t i = pending.back();
            pending.pop_back();
            // With links that loop, a layer can be pushed again through another group; the mark
            // stops it here.
            if (listed[i]) continue;
            listed[i] = true;
            out.push_back(i);
            pending.insert(pending.end(), members_[i].rbegin(), members_[i].rend());
        }
        return out;
    }

    // The enclosing groups, nearest first; a group met again ends the walk.
    std::vector<std::size_t> ancestors(std::size_t i) const {
        std::vector<std::size_t> out;
        if (i == npos) return out;
        // Starting with the layer's own id keeps it out of its own ancestors: when A and B name
        // each other, A gets just B.
        std::unordered_set<Uuid> visited{items_[i]->id};
        for (std::size_t p = parent_[i]; p != npos; p = parent_[p]) {
            if (!visited.insert(items_[p]->id).second) break;
            out.push_back(p);
        }
        return out;
    }

private:
    std::vector<const Layer*> items_;
    std::unordered_map<Uuid, std::size_t> first_;
    std::vector<std::size_t> parent_;
    std::vector<std::vector<std::size_t>> members_;
    std::vector<std::size_t> topLevel_;
};

std::vector<Layer> copiesOf(const LayerTree& tree, const std::vector<std::size_t>& indices) {
    std::vector<Layer> out;
    out.reserve(indices.size());
    for (std::size_t i : indices) out.push_back(tree.at(i));
    return out;
}

// The smallest rectangle holding both, each taken with non-negative sides.
Rect unionOf(const Rect& a, const Rect& b) {
    // A frame at x = 10 with width -4 covers 6...10; joined with one covering 8...20 it gives
    // 6...20.
    Rect x = a.standardized(), y = b.standardized();
    double minX = std::min(x.minX(), y.minX()), minY = std::min(x.minY(), y.minY());
    double maxX = std::max(x.maxX(), y.maxX()), maxY = std::max(x.maxY(), y.maxY());
    return Rect{{minX, minY}, {maxX - minX, maxY - minY}};
}

// Puts the layers in `order` (positions in the current list), sharing every element.
void reorder(CowVector<Layer>& layers, const std::vector<std::size_t>& order) {
    // Leaves the list untouched when every layer is already in place.
    bool same = true;
    for (std::size_t k = 0; k < order.size() && same; ++k) same = order[k] == k;
    if (same) return;
    std::unordered_map<const Layer*, std::size_t> rank;
    rank.reserve(order.size());
    // Ranks are keyed by element address. `order` must name every position once, and the sort must
    // compare the stored elements themselves, since rank.at throws for an address it does not
    // know.
    for (std::size_t k = 0; k < order.size(); ++k) rank.emplace(&layers[order[k]], k);
    layers.stableSort([&](const Layer& a, const Layer& b) { return rank.at(&a) < rank.at(&b); });
}

void setParent(CowVector<Layer>& layers, std::size_t i, const std::optional<Uuid>& parent) {
    // Asks for mutable access only when the link really changes.
    if (layers[i].parentID != parent) layers.mutableAt(i).parentID = parent;
}

}  // namespace

// --- Queries ----------------------------------------------------------------------------

std::optional<Uuid> Design::findParentGroupID(const Layer& layer) const {
    // Same rule as LayerTree::findValidParent and the link pass in normalizeLayerTree, but without
    // building an index; the three must agree. The layer passed in need not be on the page.
    if (!layer.parentID || *layer.parentID == layer.id) return std::nullopt;
    auto parent = findLayerIndex(*layer.parentID);
    if (!parent || !layers[*parent].isGroupLayer()) return std::nullopt;
    return layer.parentID;
}

std::vector<Layer> Design::findChildLayers(const std::optional<Uuid>& parentID) const {
    LayerTree tree = LayerTree::of(layers);
    std::size_t parent = npos;
    if (parentID) {
        parent = tree.indexOf(*parentID);
        // An unknown id gives an empty list; passing npos on would return the top level instead.
        if (parent == npos) return {};
    }
    return copiesOf(tree, tree.children(parent));
}

std::vector<Layer> Design::findDescendants(const Uuid& groupID) const {
    LayerTree tree = LayerTree::of(layers);
    // An unknown id arrives as npos and a plain layer has no members; both give an empty list.
    return copiesOf(tree, tree.descendants(tree.indexOf(groupID)));
}

std::vector<Layer> Design::findLayerWithDescendants(const Uuid& layerID) const {
    LayerTree tree = LayerTree::of(layers);
    std::size_t i = tree.indexOf(layerID);
    if (i == npos) return {};
    // The layer itself comes first, although on a normalised page a group stands above its
    // members.
    std::vector<std::size_t> block{i};
    for (std::size_t d : tree.descendants(i)) block.push_back(d);
    return copiesOf(tree, block);
}

std::set<Uuid> Design::expandWithDescendants(const std::set<Uuid>& layerIDs) const {
    LayerTree tree = LayerTree::of(layers);
    // Starts from the given ids, so those that match no layer stay in the result.
    std::set<Uuid> out = layerIDs;
    for (const Uuid& id : layerIDs)
        for (std::size_t d : tree.descendants(tree.indexOf(id))) out.insert(tree.at(d).id);
    return out;
}

std::vector<Layer> Design::findAncestors(const Uuid& layerID) const {
    LayerTree tree = LayerTree::of(layers);
    return copiesOf(tree, tree.ancestors(tree.indexOf(layerID)));
}

bool Design::isEffectivelyVisible(const Uuid& layerID) const {
    LayerTree tree = LayerTree::of(layers);
    std::size_t i = tree.indexOf(layerID);
    // A layer that is not on the page counts as hidden, and one hidden group at any depth hides
    // all below it.
    if (i == npos || !tree.at(i).isVisible) return false;
    for (std::size_t a : tree.ancestors(i))
        if (!tree.at(a).isVisible) return false;
    return true;
}

bool Design::isEffectivelyLocked(const Uuid& layerID) const {
    LayerTree tree = LayerTree::of(layers);
    std::size_t i = tree.indexOf(layerID);
    // A layer that is not on the page counts as unlocked.
    if (i == npos) return false;
    if (tree.at(i).isLocked) return true;
    for (std::size_t a : tree.ancestors(i))
        if (tree.at(a).isLocked) return true;
    return false;
}

namespace {

std::vector<std::size_t> topmostSelected(const LayerTree& tree, const std::set<Uuid>& ids) {
    std::vector<std::size_t> out;
    for (std::size_t i = 0; i < tree.size(); ++i) {
        if (!ids.contains(tree.at(i).id)) continue;
        // Looks at every enclosing group, not just the parent: with A in H and H in G, selecting A
        // and G yields G alone. Scanning by position keeps the result in stacking order, which
        // groupLayers relies on.
        auto ancestors = tree.ancestors(i);
        if (std::none_of(ancestors.begin(), ancestors.end(),
                         [&](std::size_t a) { return ids.contains(tree.at(a).id); }))
            out.push_back(i);
    }
    return out;
}

}  // namespace

std::vector<Layer> Design::findTopmostSelected(const std::set<Uuid>& layerIDs) const {
    LayerTree tree = LayerTree::of(layers);
    return copiesOf(tree, topmostSelected(tree, layerIDs));
}

std::optional<Layer> Design::findClippingBase(const Uuid& layerID) const {
    LayerTree tree = LayerTree::of(layers);
    std::size_t i = tree.indexOf(layerID);
    if (i == npos || !tree.at(i).isClipped()) return std::nullopt;
    // Only siblings can serve as a base, so the search stays inside the layer's own group.
    const auto& siblings = tree.children(tree.parentOf(i));
    auto pos = std::find(siblings.begin(), siblings.end(), i);
    while (pos != siblings.begin()) {
        --pos;
        if (!tree.at(*pos).isClipped()) return tree.at(*pos);
    }
    // Reached when every sibling below is clipped too, or there is none.
    return std::nullopt;
}

Design::InsertPoint Design::findInsertIndexAbove(const Uuid& layerID, bool joinClipping) const {
    LayerTree tree = LayerTree::of(layers);
    std::size_t i = tree.indexOf(layerID);
    // An unknown layer sends the new one to the top of the page.
    if (i == npos) return {layers.size(), false};
    const auto& siblings = tree.children(tree.parentOf(i));
    auto pos = std::find(siblings.begin(), siblings.end(), i);
    // A layer is always in the sibling list of its own parent, so `pos` is never the end and can
    // be advanced.
    auto above = std::next(pos);
    bool clippedAbove = above != siblings.end() && tree.at(*above).isClipped();
    if (!tree.at(i).isClipped() && !clippedAbove) return {i + 1, false};
    // Part of a clipping stack: join it, or land above its clipped run.
    if (joinClipping) return {i + 1, true};
    // An unclipped layer placed inside the run would become the base of the clipped layers above
    // it. With a base at 0 and clipped layers at 1 and 2, inserting above 0 gives index 3
    // unclipped, or index 1 clipped when joining.
    std::size_t highest = i;
    for (; above != siblings.end() && tree.at(*above).isClipped(); ++above) highest = *above;
    return {highest + 1, false};
}

// --- Edits ------------------------------------------------------------------------------

void Design::updateGroupFrames() {
    // Members by the id their link names; the membership does not change while frames do.
    std::unordered_map<Uuid, std::vector<std::size_t>> members;
    for (std::size_t i = 0; i < layers.size(); ++i) {
        const Layer& layer = layers[i];
        // Adjustment layers do not stretch a group; one that holds nothing else keeps its frame.
        if (layer.parentID && !layer.isAdjustmentLayer()) members[*layer.parentID].push_back(i);
    }
    // Upward, so a nested group below its enclosing group is refitted first.
    for (std::size_t g = 0; g < layers.size(); ++g) {
        if (!layers[g].isGroupLayer()) continue;
        auto it = members.find(layers[g].id);
        if (it == members.end()) continue;
        // unionOf never runs for a single member, so negative sides are straightened here.
        Rect frame = layers[it->second.front()].frame.standardized();
        for (std::size_t k = 1; k < it->second.size(); ++k)
            frame = unionOf(frame, layers[it->second[k]].frame);
        if (!(layers[g].frame == frame)) layers.mutableAt(g).frame = frame;
    }
}

// The steps build on each other: links are checked, loops broken, layers re-stacked, clipped flags
// cleared and frames refitted. The edits that restructure the tree end with this call, so they may
// leave the order and the links rough.
void Design::normalizeLayerTree() {
    const std::size_t n = layers.size();
    std::unordered_map<Uuid, std::size_t> first;
    first.reserve(n);
    bool anyGroup = false, anyLink = false, anyClipped = false;
    for (std::size_t i = 0; i < n; ++i) {
        const Layer& layer = layers[i];
        first.try_emplace(layer.id, i);
        anyGroup = anyGroup || layer.isGroupLayer();
        anyLink = anyLink || layer.parentID.has_value();
        anyClipped = anyClipped || layer.isClipped();
    }
    // A flat page without groups, links or clipping has nothing to repair.
    if (!anyGroup && !anyLink && !anyClipped) return;

    auto lookup = [&](const Uuid& id) {
        auto it = first.find(id);
        return it == first.end() ? npos : it->second;
    };

    // Links that name no group (taken as the first layer with the id, as every lookup
    // does) or the layer itself are cleared.
    std::vector<std::optional<Uuid>> parent(n);
    for (std::size_t i = 0; i < n; ++i) {
        const Layer& layer = layers[i];
        if (!layer.parentID || *layer.parentID == layer.id) continue;
        // Valid links are gathered in `parent` first; the layers are written only once the loops
        // are gone.
        std::size_t p = lookup(*layer.parentID);
        if (p != npos && layers[p].isGroupLayer()) parent[i] = layer.parentID;
    }

    // Break loops: a walk up from a layer that meets an id again clears that layer's link.
    // Links cleared by earlier walks count for later ones.
    std::unordered_set<Uuid> visited;
    for (std::size_t i = 0; i < n; ++i) {
        visited.clear();
        visited.insert(layers[i].id);
        for (std::optional<Uuid> p = parent[i]; p;) {
            // If A and B name each other and A comes first, the walk from A meets A again and
            // clears its link. The walk from B then ends at A, so B stays inside A.
            if (!visited.insert(*p).second) {
                parent[i].reset();
                break;
            }
            std::size_t j = lookup(*p);
            if (j == npos) break;
            p = parent[j];
        }
    }
    // From here on the layers carry the repaired links, which the clipping and frame steps read.
    for (std::size_t i = 0; i < n; ++i) setParent(layers, i, parent[i]);

    // Re-stack: every group's members (recursively) directly below it, each sibling list
    // in its current order. Each list is emitted once, so the rebuild always ends.
    std::vector<std::size_t> topLevel;
    std::unordered_map<Uuid, std::vector<std::size_t>> members;
    // Filled in page order, which keeps the order within each sibling list.
    for (std::size_t i = 0; i < n; ++i) (parent[i] ? members[*parent[i]] : topLevel).push_back(i);
    struct Run {
        std::vector<std::size_t> items;
        std::size_t next = 0;
    };
    std::vector<std::size_t> order;
    order.reserve(n);
    std::vector<Run> runs;
    runs.push_back({std::move(topLevel)});
    // Uses its own stack of sibling lists in place of recursion. For G, A (in G), B the top level
    // is {0, 2}; G waits while its list {1} is emitted, and the order becomes 1, 0, 2.
    while (!runs.empty()) {
        // The reference dies when `runs` grows or shrinks, so each branch that does so continues
        // at once.
        Run& run = runs.back();
        if (run.next == run.items.size()) {
            runs.pop_back();
            // The run below had stopped at the group whose members are now out; the group is
            // emitted and stepped over.
            if (!runs.empty()) order.push_back(runs.back().items[runs.back().next++]);
            continue;
        }
        std::size_t i = run.items[run.next];
        if (layers[i].isGroupLayer()) {
            auto it = members.find(layers[i].id);
            if (it != members.end()) {
                std::vector<std::size_t> items = std::move(it->second);
                // Removing the list means a second group with the same id finds no members and is
                // emitted like a plain layer.
                members.erase(it);
                runs.push_back({std::move(items)});
                continue;  // the group follows once its members are out
            }
        }
        order.push_back(i);
        ++run.next;
    }
    reorder(layers, order);

    // The lowest layer of each sibling list is never clipped; false is written as unset.
    std::unordered_set<Uuid> seenParents;
    bool seenTopLevel = false;
    for (std::size_t i = 0; i < n; ++i) {
        const Layer& layer = layers[i];
        // This works only after the reordering: the first layer met for a parent is then the
        // lowest of its siblings.
        bool lowest = layer.parentID ? seenParents.insert(*layer.parentID).second
                                     : !std::exchange(seenTopLevel, true);
        if (layer.clipped && (lowest || !*layer.clipped)) layers.mutableAt(i).clipped.reset();
    }

    // Comes last because the frame pass runs upward and needs nested groups below their enclosing
    // ones.
    updateGroupFrames();
}

std::optional<Uuid> Design::groupLayers(const std::set<Uuid>& layerIDs, const std::string& name) {
    LayerTree tree = LayerTree::of(layers);
    std::vector<std::size_t> taken = topmostSelected(tree, layerIDs);
    if (taken.empty()) return std::nullopt;
    std::size_t top = taken.back();  // in stacking order, so the highest comes last
    // normalizeLayerTree refits this frame without adjustment layers; the union made here remains
    // when the group holds nothing else.
    Rect frame = tree.at(taken.front()).frame.standardized();
    for (std::size_t k = 1; k < taken.size(); ++k) frame = unionOf(frame, tree.at(taken[k]).frame);

    Layer group;
    group.id = Uuid::random();
    group.name = name;
    group.content = LayerContent::group(GroupContent{true, false});
    group.frame = frame;
    // The new group joins the parent of the highest selected layer. No ancestor of that layer is
    // selected, so the parent is not itself moved into the group.
    std::size_t parent = tree.parentOf(top);
    if (parent != npos) group.parentID = tree.at(parent).id;

    // Copied because `group` is moved away before the id is returned.
    Uuid groupID = group.id;
    // Links are set before the insertion, which shifts the positions above `top`. Members taken
    // from other groups are pulled below the new one by the normalisation.
    for (std::size_t i : taken) setParent(layers, i, groupID);
    layers.insert(top + 1, std::move(group));
    normalizeLayerTree();
    return groupID;
}

void Design::ungroupLayer(const Uuid& groupID) {
    auto index = findLayerIndex(groupID);
    if (!index || !layers[*index].isGroupLayer()) return;
    // Must be read while the group is still on the page. Members are linked to it before the
    // erase, as normalizeLayerTree would clear links to a missing group and drop them to the top
    // level.
    std::optional<Uuid> parent = findParentGroupID(layers[*index]);
    for (std::size_t i = 0; i < layers.size(); ++i)
        if (layers[i].parentID == groupID) setParent(layers, i, parent);
    layers.erase(*index);
    normalizeLayerTree();
}

void Design::moveLayer(const Uuid& layerID, const std::optional<Uuid>& targetGroupID,
                       const std::optional<Uuid>& aboveID) {
    LayerTree tree = LayerTree::of(layers);
    std::size_t moved = tree.indexOf(layerID);
    if (moved == npos || targetGroupID == layerID) return;
    std::vector<std::size_t> descendants = tree.descendants(moved);
    auto isIn = [&](const std::vector<std::size_t>& indices, const Uuid& id) {
        return std::any_of(indices.begin(), indices.end(),
                           [&](std::size_t i) { return tree.at(i).id == id; });
    };
    // Moving a group into its own descendant would close a loop, so the page is left as it is.
    if (targetGroupID && isIn(descendants, *targetGroupID)) return;
    std::vector<std::size_t> block{moved};
    block.insert(block.end(), descendants.begin(), descendants.end());
    // The anchor must stay behind when the block leaves; a layer cannot land above itself or its
    // own members.
    if (aboveID && isIn(block, *aboveID)) return;

    // The block leaves in page order; the other layers keep theirs.
    std::vector<bool> inBlock(tree.size(), false);
    for (std::size_t i : block) inBlock[i] = true;
    std::vector<std::size_t> blockOrder, rest;
    for (std::size_t i = 0; i < tree.size(); ++i) (inBlock[i] ? blockOrder : rest).push_back(i);

    std::vector<const Layer*> restLayers;
    restLayers.reserve(rest.size());
    for (std::size_t i : rest) restLayers.push_back(&tree.at(i));
    // Positions in `tree` still count the block, so the landing place is looked up in a second
    // index over the remaining layers.
    LayerTree remaining(std::move(restLayers));

    std::size_t at = 0;
    // An `aboveID` that is not on the page gives npos, and the target group decides instead;
    // without either, the block lands at the bottom of the page.
    std::size_t anchor = aboveID ? remaining.indexOf(*aboveID) : npos;
    std::size_t target = targetGroupID ? remaining.indexOf(*targetGroupID) : npos;
    if (anchor != npos) {
        at = anchor + 1;
    } else if (target != npos) {
        auto inside = remaining.descendants(target);
        // The lowest descendant marks the bottom of the group: for a group at 3 with members at 1
        // and 2 the block goes to 1. Below an empty group it takes the group's own place.
        at = inside.empty() ? target : *std::min_element(inside.begin(), inside.end());
    }
    at = std::min(at, rest.size());

    // With five layers, block {1, 2} and at = 2, the rest is {0, 3, 4} and the order becomes 0, 3,
    // 1, 2, 4.
    std::vector<std::size_t> order(rest.begin(), rest.begin() + static_cast<std::ptrdiff_t>(at));
    order.insert(order.end(), blockOrder.begin(), blockOrder.end());
    order.insert(order.end(), rest.begin() + static_cast<std::ptrdiff_t>(at), rest.end());

    // Only the moved layer changes its link; its descendants follow through theirs. This precedes
    // the reordering because `moved` is a position in the old order. A target that is no group is
    // cleared by the normalisation.
    setParent(layers, moved, targetGroupID);
    reorder(layers, order);
    normalizeLayerTree();
}

}  // namespace pelmora
