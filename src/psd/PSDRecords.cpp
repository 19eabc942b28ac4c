/*
 * Turns the flat bottom-to-top list of raw layers into records that refer to their group by id.
 * makeRecords makes one pass with a stack: a divider opens a group, the members after it take its
 * id, and the folder record closes it. Layers that are not groups get their kind from classify,
 * which looks only at the additional blocks and, for text, the bounds. Images are moved out of the
 * raw layers, so these are used up afterwards.
 */
#include "psd/PSDRecords.h"

#include <set>

#include "psd/PSDReader.h"
#include "psd/PSDStyles.h"

namespace pelmora::PSDReader {

namespace {

bool hasAnyKey(const PSDBlocks& extra, std::initializer_list<std::string_view> keys) {
    for (const std::string_view key : keys) {
        if (extra.find(key) != extra.end()) return true;
    }
    return false;
}

// The kind of a layer that is not a group, with what that kind carries.
void classify(const RawLayer& raw, PSDRecord& record) {
    const PSDBlocks& extra = raw.extra;
    // The first match decides, so the order of the tests is part of the result: a layer with both
    // vmsk and SoCo becomes a vector, not a fill.
    if (auto content = PSDAdjustments::decodeBinary(extra)) {
        record.kind = PSDKind::adjustment;
        record.adjustment = std::move(content);
        return;
    }
    if (auto content = PSDAdjustments::decodeDescriptor(extra)) {
        record.kind = PSDKind::adjustment;
        record.adjustment = std::move(content);
        return;
    }
    // An adjustment key whose data neither decoder turned into content still marks the layer as an
    // adjustment, but record.adjustment is not set.
    for (const auto& [key, bytes] : extra) {
        if (PSDAdjustments::adjustmentKeys().contains(key)) {
            record.kind = PSDKind::adjustment;
            return;
        }
    }
    if (hasAnyKey(extra, {"vmsk", "vsms", "vogk", "vscg", "vstk"})) {
        record.kind = PSDKind::vector;
        return;
    }
    // If one of the three colour components is not found, the layer goes on to the tests below and
    // may end as raster.
    if (const auto it = extra.find("SoCo"); it != extra.end()) {
        const auto r = scanDouble("Rd  ", it->second);
        const auto g = scanDouble("Grn ", it->second);
        const auto b = scanDouble("Bl  ", it->second);
        if (r && g && b) {
            record.kind = PSDKind::fill;
            record.fillColor = RGBA{*r / 255, *g / 255, *b / 255, 1};
            return;
        }
    }
    if (hasAnyKey(extra, {"TySh", "tySh"})) {
        record.kind = PSDKind::text;
        if (const auto it = extra.find("TySh"); it != extra.end()) {
            record.text = PSDText::readTextLayer(it->second, record.bounds);
        }
        return;
    }
    if (hasAnyKey(extra, {"SoLd", "SoLE", "PlLd"})) {
        record.kind = PSDKind::smartObject;
        return;
    }
    record.kind = PSDKind::raster;
}

}  // namespace

std::vector<PSDRecord> makeRecords(std::vector<RawLayer> layers, int width, int height,
                                   double globalAngle, double /*globalAltitude*/) {
    // Open groups, innermost last. Only the outermost kMaxGroupDepth are kept as groups:
    // deeper ones yield no record and their members join the deepest kept group.
    struct Open {
        Uuid id;
        bool kept;
    };
    std::vector<Open> stack;
    const auto keptDepth = [&] {
        return std::min<std::size_t>(stack.size(), static_cast<std::size_t>(kMaxGroupDepth));
    };

    std::vector<PSDRecord> records;
    records.reserve(layers.size());
    for (RawLayer& raw : layers) {
        const int section = raw.section.value_or(-1);
        if (section == 3) {
            // The id is drawn here, before the group's own record exists, so that members can
            // already name it as their parent. With sections 3, none, 1 the middle layer gets this
            // id as parentID and the last record gets it as id.
            stack.push_back({Uuid::random(), keptDepth() < static_cast<std::size_t>(kMaxGroupDepth)});
            continue;
        }
        PSDRecord record;
        const bool group = section == 1 || section == 2;
        if (group) {
            // A folder without a divider becomes a group with a fresh id and no members.
            if (stack.empty()) {
                record.id = Uuid::random();
            } else {
                const Open open = stack.back();
                stack.pop_back();
                if (!open.kept) continue;
                record.id = open.id;
            }
        } else {
            record.id = Uuid::random();
        }
        // A group was popped from the stack above, so the parent found here is the group around
        // it, not itself.
        if (const std::size_t depth = keptDepth(); depth > 0) {
            record.parentID = stack[depth - 1].id;
        }

        record.name = raw.name.empty() ? "Layer" : raw.name;
        record.isVisible = !raw.hidden;
        record.blendKey = raw.blendKey;
        record.clipping = raw.clipping;

        // An effects block that cannot be read is a style not kept: the layer comes in without
        // it, and its fill opacity is not folded into the opacity.
        bool unreadableStyle = false;
        if (auto styles = PSDStyles::decodeEffects(raw.extra, globalAngle)) {
            record.unsupportedEffects = std::move(styles->second);
            if (styles->first.hasAnyEffect()) record.effects = std::move(styles->first);
        } else {
            unreadableStyle = hasAnyKey(raw.extra, {"lmfx", "lfx2"});
        }
        // Set only for effects that were not taken over; a style read completely leaves it false.
        record.hasEffects = !record.unsupportedEffects.empty() || unreadableStyle;
        if (record.effects || unreadableStyle) {
            record.opacity = raw.opacity / 255.0;
            record.fillOpacity = raw.fill / 255.0;
        } else {
            // Without a style the two opacities multiply into one: 128 and 128 give 0.502 × 0.502,
            // about 0.252.
            record.opacity = raw.opacity / 255.0 * (raw.fill / 255.0);
        }

        if (group) {
            record.bounds = Rect{{0, 0}, {double(width), double(height)}};
        } else {
            record.bounds = Rect{{double(raw.left), double(raw.top)},
                                 {double(raw.width()), double(raw.height())}};
            record.image = std::move(raw.image);
        }
        record.mask = std::move(raw.maskImage);
        record.maskBounds = Rect{{double(raw.maskLeft), double(raw.maskTop)},
                                 {double(raw.maskRight - raw.maskLeft),
                                  double(raw.maskBottom - raw.maskTop)}};
        record.maskDefault = raw.maskDefault;
        record.maskEnabled = !raw.maskDisabled;
        record.hasMask = raw.hasMask;

        if (group) {
            record.kind = PSDKind::group;
        } else {
            // Has to follow the setting of record.bounds, which classify passes to readTextLayer.
            classify(raw, record);
        }
        records.push_back(std::move(record));
    }
    // A divider still open here means that its folder record never came, so members would name a
    // parent that does not exist.
    if (!stack.empty()) throw PSDError(PSDError::truncated);
    return records;
}

}  // namespace pelmora::PSDReader
