// A design page as a Photoshop document: the walk over the layer tree, which layer kind
// becomes which record, the background record and the flattened composite.

#include "psd/PSDWriter.h"

#include <algorithm>
#include <cmath>
#include <set>

#include <QImage>

#include "model/PixelEffects.h"
#include "platform/imaging/ImageRenderer.h"
#include "psd/PSDStyles.h"
#include "psd/PSDText.h"
#include "render/AssetImageCache.h"
#include "render/FillImage.h"
#include "render/LayerCompositor.h"
#include "render/LayerRasterizer.h"
#include "render/RenderScope.h"

namespace pelmora {

namespace PSDWriter {
namespace {

using Children = std::map<std::optional<Uuid>, std::vector<const Layer*>>;

// Pixel rows of a rectangle (y up) as 8-bit premultiplied RGBA, top row first.
std::optional<PSDBytes> renderRGBA(const Image& image, const PixelRect& rect) {
    // Nothing is allocated for an empty rectangle. Callers have to treat none as a failed
    // rendering; each picks its own fallback.
    if (rect.isEmpty()) return std::nullopt;
    PSDBytes bytes(static_cast<std::size_t>(rect.width * rect.height * 4));
    // Rows are packed without padding, four bytes a pixel, and callers index the result on that
    // basis.
    if (!renderBytes(image, rect, bytes.data(), static_cast<std::size_t>(rect.width) * 4,
                     ByteOrder::rgba))
        return std::nullopt;
    return bytes;
}

// The parent of each layer as the file shows it: a valid group, else the top level. Members of
// a loop of groups go to the top level, so that every layer is reached exactly once.
Children makeChildren(const Design& design) {
    // The result holds pointers into design.layers, so the design must outlive it and its layers
    // must not move. The key without a value stands for the top level.
    const auto& layers = design.layers;
    std::vector<std::optional<Uuid>> parent(layers.size());
    for (std::size_t i = 0; i < layers.size(); ++i) {
        const Layer& layer = layers[i];
        // A layer that names itself as parent goes to the top level, as does one whose parent is
        // not found or is not a group.
        if (!layer.parentID || *layer.parentID == layer.id) continue;
        const std::optional<Layer> group = design.findLayer(*layer.parentID);
        if (group && group->isGroupLayer()) parent[i] = layer.parentID;
    }
    // Follow each chain of parents: returning to the start marks a member of a loop.
    std::map<Uuid, std::size_t> firstIndex;
    // With duplicate identifiers the first layer wins, since try_emplace leaves an existing entry
    // alone.
    for (std::size_t i = 0; i < layers.size(); ++i) firstIndex.try_emplace(layers[i].id, i);
    std::vector<bool> inLoop(layers.size(), false);
    // Take A inside B, B inside A, and C inside A. From A the chain comes back to A, so A is
    // marked, and likewise B. From C it runs A, B, A without meeting C, so C keeps its parent.
    for (std::size_t i = 0; i < layers.size(); ++i) {
        std::set<std::size_t> seen{i};
        std::optional<Uuid> next = parent[i];
        while (next) {
            const std::size_t at = firstIndex.at(*next);
            if (at == i) {
                inLoop[i] = true;
                break;
            }
            // Stops a walk that has entered a loop its starting layer does not belong to; without
            // this the chain would be followed for ever.
            if (!seen.insert(at).second) break;
            next = parent[at];
        }
    }
    Children children;
    // Walking the layers in order keeps siblings in the order of the design.
    for (std::size_t i = 0; i < layers.size(); ++i)
        children[inLoop[i] ? std::nullopt : parent[i]].push_back(&layers[i]);
    return children;
}

// The state of one walk over the tree. Records and channel data grow side by side and are joined
// only at the end by the function write, so the records have to be written in their final order.
// The first members are filled by position there, which ties that call to the order of
// declaration.
struct Writer {
    const Design& design;
    const RenderScope& scope;
    double scale;
    std::int64_t W;
    std::int64_t H;
    Children children;
    PSDBytes records;
    PSDBytes channelData;
    std::int64_t counter = 0;
    std::int64_t reserved = 0;  // group records owed to open groups
    // Each layer is marked before it is handled, so it is written or reported once at most.
    std::set<const Layer*> visited;
    Report report;

    // Records already promised to open groups count as used. With a limit of 100, 96 written and 2
    // groups open, a request for 2 just fits and one for 3 does not.
    bool hasRoom(std::int64_t count) const { return counter + reserved + count <= kMaxRecords; }

    void write(const RecordRequest& request) {
        writeLayerRecord(request, counter, records, channelData);
    }

    void leaveOut(const Layer& layer) {
        report.leftOut.push_back(layer.name);
        // A group left out takes its members with it.
        if (layer.isGroupLayer()) {
            const auto found = children.find(layer.id);
            if (found == children.end()) return;
            // Members are marked here so that the walk does not meet them again. Audio is marked
            // but not reported, in line with writeLayers, which passes over it silently.
            for (const Layer* member : found->second) {
                if (visited.insert(member).second && !member->content.is<LayerContent::Audio>())
                    leaveOut(*member);
            }
        }
    }

    // Called first for the top level and then by writeGroup for each group's members. A key
    // without children is an empty group and writes nothing.
    void writeLayers(const std::optional<Uuid>& key) {
        const auto found = children.find(key);
        if (found == children.end()) return;
        for (const Layer* layer : found->second) {
            if (!visited.insert(layer).second) continue;
            if (layer->content.is<LayerContent::Audio>()) continue;
            if (layer->isGroupLayer()) {
                writeGroup(*layer);
            } else if (layer->isAdjustmentLayer()) {
                writeAdjustment(*layer);
            } else {
                writePixelLayer(*layer);
            }
        }
    }

    void writeGroup(const Layer& group) {
        // A group needs two records, the divider and its own, and gets both or neither; one
        // without the other would leave the nesting unbalanced.
        if (!hasRoom(2)) {
            leaveOut(group);
            return;
        }
        // The divider comes before the members and the group's own record after them, since the
        // file lists layers from the bottom up.
        RecordRequest divider;
        divider.name = "</Layer group>";
        divider.section = true;
        divider.blocks = block("lsct", int32Field(3));
        write(divider);
        // The closing record is held back while the members are written, so they cannot use up its
        // place. It is released just before that record is written.
        ++reserved;
        writeLayers(group.id);
        --reserved;
        writeGroupRecord(group);
    }

    void writeGroupRecord(const Layer& group) {
        const GroupContent* content = group.content.get<LayerContent::Group>();
        // Type 2 is a closed folder in the layer panel and 1 an open one.
        const int type = content && content->collapsed ? 2 : 1;
        // A pass-through group uses "pass" in place of its blend mode. The key goes both into the
        // section block and into the record, and the two must agree.
        const std::string key(content && content->passThrough ? "pass" : blendKey(group.blend));
        PSDBytes section;
        append(section, int32Field(type));
        section.insert(section.end(), {'8', 'B', 'I', 'M'});
        section.insert(section.end(), key.begin(), key.end());
        RecordRequest request;
        request.blocks = block("lsct", section);
        if (const auto effects = PSDStyles::encodeEffects(group.effects, scale))
            append(request.blocks, block("lfx2", *effects));
        // Written only below 1; a missing value and full opacity produce no block.
        if (group.fillOpacity && *group.fillOpacity < 1)
            append(request.blocks, fillOpacityBlock(*group.fillOpacity));
        request.name = group.name;
        request.mask = renderMask(group, W, H, scale);
        request.blendKey = key;
        request.clipped = group.isClipped();
        request.hidden = !group.isVisible;
        request.opacity = group.opacity;
        request.section = true;
        write(request);
    }

    void writeAdjustment(const Layer& layer) {
        // An adjustment with no counterpart in the file is reported as left out, just like one for
        // which there is no room.
        const std::optional<PSDBytes> blocks = encodeAdjustment(layer);
        if (!blocks || !hasRoom(1)) {
            report.leftOut.push_back(layer.name);
            return;
        }
        RecordRequest request;
        request.name = layer.name;
        // The record spans the whole page but is given no pixels.
        request.width = W;
        request.height = H;
        request.mask = renderMask(layer, W, H, scale);
        request.blendKey = blendKey(layer.blend);
        request.clipped = layer.isClipped();
        request.hidden = !layer.isVisible;
        request.opacity = layer.opacity;
        request.blocks = *blocks;
        write(request);
    }

    void writePixelLayer(const Layer& layer) {
        if (!hasRoom(1)) {
            report.leftOut.push_back(layer.name);
            return;
        }
        RecordRequest request;
        // What is written as an editable block is taken out of this copy before it is rendered;
        // otherwise it would show twice, once in the pixels and once from the block. The mask
        // stays in the copy, as this record gets none of its own.
        Layer copy = layer;
        // At a fill opacity of 0.4 the block carries the 0.4 and the pixels are rendered without
        // it.
        if (layer.fillOpacity && *layer.fillOpacity < 1) {
            append(request.blocks, fillOpacityBlock(*layer.fillOpacity));
            copy.fillOpacity.reset();
        }
        if (const auto effects = PSDStyles::encodeEffects(layer.effects, scale)) {
            append(request.blocks, block("lfx2", *effects));
            // Effects that have no block form stay in the copy and are drawn into the pixels.
            copy.effects = pixelEffectsOnly(layer.effects);
        }
        if (const TextContent* text = layer.content.get<LayerContent::Text>();
            text && PSDText::canWriteTypeLayer(layer)) {
            // The type block goes beside the pixels, not in their place. If the text cannot be
            // encoded, the layer is still written as a picture.
            if (const auto type = PSDText::encodeTypeTool(*text, layer.frame, layer.rotation, scale))
                append(request.blocks, block("TySh", *type));
        }
        LayerPixels pixels = renderLayerPixels(copy, design, scope, scale);
        request.name = layer.name;
        request.left = pixels.left;
        request.top = pixels.top;
        request.width = pixels.width;
        request.height = pixels.height;
        // A layer that renders to nothing, for instance one wholly off the page, still gets its
        // record with name and settings, only without pixels.
        if (pixels.width > 0 && pixels.height > 0) request.pixels = std::move(pixels.rgba);
        request.blendKey = blendKey(layer.blend);
        request.clipped = layer.isClipped();
        request.hidden = !layer.isVisible;
        request.opacity = layer.opacity;
        write(request);
    }
};

std::int64_t side(double points, double scale) { return roundedInteger(points * scale); }

}  // namespace

bool fits(const Design& design, double scale) {
    // The negated comparison also refuses NaN. Sizes are rounded before they are compared, so a
    // side of 0.6 pixels counts as 1 and is accepted, while 0.4 becomes 0 and is not.
    if (!(scale > 0) || !std::isfinite(scale)) return false;
    const double w = std::round(design.size.width * scale);
    const double h = std::round(design.size.height * scale);
    return w >= 1 && h >= 1 && w <= kMaxSide && h <= kMaxSide;
}

// The layer is rasterized through the source callback, placed on the page by the compositor and
// cut to the page. An empty result stands for nothing visible and for a failure alike.
LayerPixels renderLayerPixels(const Layer& layer, const Design& design, const RenderScope& scope,
                              double scale) {
    LayerCompositor::Context context;
    context.design = design;
    context.scale = scale;
    context.source = [&scope, scale](const Layer& l) {
        return std::optional<LayerPicture>(
            LayerRasterizer::renderLayer(l, scope, std::nullopt, 0, true, nullptr, scale));
    };
    const std::optional<Image> placed = LayerCompositor::placeLayer(context, layer);
    if (!placed) return {};
    const std::int64_t W = side(design.size.width, scale);
    const std::int64_t H = side(design.size.height, scale);
    const ImageRect extent = placed->extent();
    // An unbounded picture has no pixel rectangle to convert to integers, so it is given up here.
    if (!extent.isFinite()) return {};
    // Rounding outwards keeps pixels that are only partly covered at the edges; the cut to the
    // page comes after it.
    const ImageRect bounds = extent.roundedOut().intersected(
        ImageRect::make(0, 0, static_cast<double>(W), static_cast<double>(H)));
    if (!bounds.isFinite() || bounds.width < 1 || bounds.height < 1) return {};
    const PixelRect rect{static_cast<std::int64_t>(bounds.x), static_cast<std::int64_t>(bounds.y),
                         static_cast<std::int64_t>(bounds.width),
                         static_cast<std::int64_t>(bounds.height)};
    std::optional<PSDBytes> rgba = renderRGBA(*placed, rect);
    if (!rgba) return {};
    // The image has y up and the file counts from the top. On a page 100 high, a rectangle from y
    // 10 to 30 gets the top 70.
    return LayerPixels{rect.x, H - rect.maxY(), rect.width, rect.height, std::move(*rgba)};
}

PSDBytes blurMask(const PSDBytes& bytes, std::int64_t W, std::int64_t H, double sigma) {
    if (W <= 0 || H <= 0 || bytes.size() < static_cast<std::size_t>(W * H)) return bytes;
    // The row length is passed because QImage otherwise expects rows aligned to four bytes. This
    // image only borrows the bytes; the copy below owns its own.
    const QImage grey(bytes.data(), static_cast<int>(W), static_cast<int>(H), static_cast<int>(W),
                      QImage::Format_Grayscale8);
    // The edge values are extended outwards before the blur, so that the border does not fade
    // towards transparent. That makes the picture endless, hence the crop.
    const Image blurred = Image::fromBitmap(grey.copy())
                              .clampedToExtent()
                              .gaussianBlurred(sigma)
                              .cropped(ImageRect::make(0, 0, double(W), double(H)));
    const std::optional<PSDBytes> rgba = renderRGBA(blurred, PixelRect{0, 0, W, H});
    if (!rgba) return bytes;
    PSDBytes out(static_cast<std::size_t>(W * H));
    // The picture is grey, so the first of the four channels holds the whole value.
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = (*rgba)[4 * i];
    return out;
}

std::optional<Mask> renderMask(const Layer& layer, std::int64_t W, std::int64_t H, double scale) {
    if (!layer.mask || W <= 0 || H <= 0) return std::nullopt;
    const LayerMask& mask = *layer.mask;
    const std::optional<QImage> picture =
        loadAssetImage(mask.assetID, static_cast<double>(std::max(W, H)));
    if (!picture || picture->isNull()) return std::nullopt;
    // The mask is stretched over the whole page, whatever its own proportions.
    QImage grey = picture->scaled(static_cast<int>(W), static_cast<int>(H), Qt::IgnoreAspectRatio,
                                  Qt::SmoothTransformation)
                      .convertToFormat(QImage::Format_Grayscale8);
    if (grey.isNull()) return std::nullopt;
    PSDBytes bytes(static_cast<std::size_t>(W * H));
    // Copied row by row because QImage pads its rows: at a width of 5 each takes 8 bytes, and a
    // single copy would shear the mask.
    for (std::int64_t y = 0; y < H; ++y) {
        const uchar* row = grey.constScanLine(static_cast<int>(y));
        std::copy(row, row + W, bytes.begin() + y * W);
    }
    // The feather is in page units, so it grows with the scale; zero, negative and non-finite
    // values skip the blur.
    const double sigma = scale * mask.feather;
    if (sigma > 0 && std::isfinite(sigma)) bytes = blurMask(bytes, W, H, sigma);
    if (mask.inverted) {
        for (std::uint8_t& b : bytes) b = static_cast<std::uint8_t>(255 - b);
    }
    // A mask that is switched off is still written, with its flag, so it stays in the file.
    return Mask{0, 0, W, H, std::move(bytes), mask.enabled};
}

std::optional<PSDBytes> renderBackground(const Fill& fill, std::int64_t W, std::int64_t H) {
    if (W < 1 || H < 1) return std::nullopt;
    std::optional<PSDBytes> rgba =
        renderRGBA(makeFillImage(fill, double(W), double(H)), PixelRect{0, 0, W, H});
    if (!rgba) return std::nullopt;
    // One pixel with any alpha is enough to keep the background. A fully transparent one gives
    // none, and write then makes no background record.
    for (std::size_t i = 3; i < rgba->size(); i += 4) {
        if ((*rgba)[i] != 0) return rgba;
    }
    return std::nullopt;
}

PSDBytes mergedImage(const Design& design, const RenderScope& scope, std::int64_t W,
                     std::int64_t H, double scale) {
    const LayerSource source = [&scope, scale](const Layer& layer) {
        return std::optional<LayerPicture>(
            LayerRasterizer::renderLayer(layer, scope, std::nullopt, 0, true, nullptr, scale));
    };
    const Image page = LayerCompositor::composite(
        design, makeFillImage(design.background, double(W), double(H)), {}, {}, source, scale);
    // The composite has three channels and no alpha, so transparent areas are laid over white.
    const Image flat = page.over(Image::constant({1, 1, 1, 1}));

    std::array<PSDBytes, 3> rows;
    // One packed length for each row of each channel, channel after channel. The bands fill it out
    // of order, so each has a fixed place: with a height of 100, row 7 of the second channel is
    // entry 107.
    std::vector<std::int64_t> counts(static_cast<std::size_t>(3 * std::max<std::int64_t>(H, 0)), 0);
    // The page is rendered in strips to limit the memory in use, with at least one row even when a
    // single row exceeds the limit.
    const std::int64_t band = std::max<std::int64_t>(1, kRenderBandPixels / std::max<std::int64_t>(W, 1));
    PSDBytes plane(static_cast<std::size_t>(std::max<std::int64_t>(W, 0)));
    for (std::int64_t top = 0; top < H && W > 0; top += band) {
        const std::int64_t n = std::min(band, H - top);
        // Rows top..top+n from the top are y from H - top - n up to H - top.
        std::optional<PSDBytes> rgba = renderRGBA(flat, PixelRect{0, H - top - n, W, n});
        // A strip that fails to render becomes white, so the number of rows still matches the
        // header.
        if (!rgba) rgba = PSDBytes(static_cast<std::size_t>(W * n * 4), 255);
        for (std::int64_t r = 0; r < n; ++r) {
            const std::uint8_t* row = rgba->data() + r * W * 4;
            for (int c = 0; c < 3; ++c) {
                for (std::int64_t x = 0; x < W; ++x) plane[static_cast<std::size_t>(x)] = row[4 * x + c];
                const std::size_t before = rows[c].size();
                // Each row is packed by itself, as its length is recorded separately.
                appendPackBits(rows[c], plane);
                counts[static_cast<std::size_t>(c * H + top + r)] =
                    static_cast<std::int64_t>(rows[c].size() - before);
            }
        }
    }
    PSDBytes out;
    append(out, int16Field(1));
    // All lengths come before any pixel data, so nothing can be written out until the last strip
    // is packed.
    for (const std::int64_t count : counts) append(out, int16Field(count));
    for (const PSDBytes& channel : rows) append(out, channel);
    return out;
}

// The result is a complete document even if the page does not fit: it is then 1 by 1 and empty,
// and every layer except audio is reported as left out.
Output write(const Design& design, const RenderScope& scope, double scale) {
    const bool ok = fits(design, scale);
    const std::int64_t W = ok ? side(design.size.width, scale) : 1;
    const std::int64_t H = ok ? side(design.size.height, scale) : 1;
    Writer writer{design, scope, scale, W, H, ok ? makeChildren(design) : Children{}};

    if (ok) {
        // Written before the other layers, which puts it at the bottom of the stack.
        if (std::optional<PSDBytes> pixels = renderBackground(design.background, W, H)) {
            RecordRequest background;
            background.name = "Background";
            background.width = W;
            background.height = H;
            background.pixels = std::move(*pixels);
            writer.write(background);
        }
        writer.writeLayers(std::nullopt);
    } else {
        for (const Layer& layer : design.layers) {
            if (!layer.content.is<LayerContent::Audio>()) writer.report.leftOut.push_back(layer.name);
        }
    }

    PSDBytes layerInfo;
    append(layerInfo, int16Field(std::clamp<std::int64_t>(writer.counter, -32768, 32767)));
    append(layerInfo, writer.records);
    append(layerInfo, writer.channelData);
    // The padding is added before the lengths are taken below, so they include it.
    if (layerInfo.size() % 2 != 0) layerInfo.push_back(0);

    Output output;
    PSDBytes& out = output.bytes;
    out.insert(out.end(), {'8', 'B', 'P', 'S'});
    append(out, int16Field(1));
    out.insert(out.end(), 6, 0);
    append(out, int16Field(3));
    append(out, int32Field(H));
    append(out, int32Field(W));
    append(out, int16Field(8));
    append(out, int16Field(3));
    append(out, int32Field(0));
    append(out, int32Field(0));
    // The outer length covers the inner length field, the layer data and the empty field after it:
    // 100 bytes of layer data give 108.
    append(out, int32Field(static_cast<std::int64_t>(4 + layerInfo.size() + 4)));
    append(out, int32Field(static_cast<std::int64_t>(layerInfo.size())));
    append(out, layerInfo);
    append(out, int32Field(0));
    if (ok) {
        append(out, mergedImage(design, scope, W, H, scale));
    } else {
        // The substitute page is 1 by 1 as well, so the composite matches the size in the header.
        Design blank;
        blank.size = {1, 1};
        append(out, mergedImage(blank, scope, 1, 1, 1));
    }
    output.report = std::move(writer.report);
    // Set after the move, which would overwrite it. The count covers records and not layers, so a
    // group adds two and the background one.
    output.report.written = writer.counter;
    return output;
}

}  // namespace PSDWriter
}  // namespace pelmora
