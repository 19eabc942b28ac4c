#include "appmodel/PSDImporter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <set>
#include <stdexcept>

#include <QPainter>

#include "model/Design.h"
#include "render/ImageEncoders.h"
#include "state/MediaLibrary.h"

namespace pelmora {

namespace {

constexpr std::string_view kSeparator = " \u00B7 ";

std::string countOf(std::size_t n) {
    return std::to_string(n);
}

}  // namespace

std::string PSDImport::reportText() const {
    std::string text = countOf(static_cast<std::size_t>(layerCount)) + " layers";
    const auto piece = [&](std::size_t n, const std::string& words) {
        if (n == 0) return;
        text += kSeparator;
        text += countOf(n) + words;
    };
    piece(rasterized.size(), " text/shape/smart object as pixels");
    if (!missingFonts.empty()) {
        std::set<std::string> fonts;
        for (const auto& [layer, font] : missingFonts) fonts.insert(font);
        std::string names;
        for (const std::string& font : fonts) names += (names.empty() ? "" : ", ") + font;
        piece(missingFonts.size(), " text as pixels (font missing: " + names + ")");
    }
    piece(stylesNotKept.size(), " layer styles not fully kept");
    piece(masksNotKept.size(), " masks not kept");
    piece(leftOut.size(), " left out");
    return text;
}

namespace PSDImporter {

PSDBytes readFile(const std::filesystem::path& url) {
    // O_NONBLOCK: opening a FIFO must not wait for a writer; only regular files are read.
    const int fd = ::open(url.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) throw std::runtime_error("The file could not be read.");
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        throw std::runtime_error("The file could not be read.");
    }
    if (info.st_size > kMaxFileBytes) throw PSDError(PSDError::tooLarge);
    PSDBytes bytes(static_cast<std::size_t>(info.st_size));
    std::size_t got = 0;
    while (got < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw std::runtime_error("The file could not be read.");
        if (n == 0) break;  // shorter than it said: what is there is parsed
        got += static_cast<std::size_t>(n);
    }
    bytes.resize(got);
    return bytes;
}

BlendMode blendMode(std::string_view key) {
    static const std::pair<std::string_view, BlendMode> kModes[] = {
        {"dark", BlendMode::darken},      {"dkCl", BlendMode::darken},
        {"mul ", BlendMode::multiply},    {"idiv", BlendMode::colorBurn},
        {"lbrn", BlendMode::linearBurn},  {"lite", BlendMode::lighten},
        {"lgCl", BlendMode::lighten},     {"scrn", BlendMode::screen},
        {"div ", BlendMode::colorDodge},  {"lddg", BlendMode::linearDodge},
        {"over", BlendMode::overlay},     {"sLit", BlendMode::softLight},
        {"hLit", BlendMode::hardLight},   {"vLit", BlendMode::hardLight},
        {"lLit", BlendMode::hardLight},   {"pLit", BlendMode::hardLight},
        {"hMix", BlendMode::hardLight},   {"diff", BlendMode::difference},
        {"smud", BlendMode::exclusion},   {"fsub", BlendMode::subtract},
        {"fdiv", BlendMode::divide},      {"hue ", BlendMode::hue},
        {"sat ", BlendMode::saturation},  {"colr", BlendMode::color},
        {"lum ", BlendMode::luminosity},
    };
    for (const auto& [k, mode] : kModes) {
        if (k == key) return mode;
    }
    return BlendMode::normal;
}

std::optional<QImage> renderMask(const std::optional<QImage>& picture, int fill, const Rect& inner,
                                 const Rect& outer) {
    const auto roundedSide = [](double v) {
        const double r = std::round(v);
        return std::isfinite(r) ? std::clamp(r, 1.0, 1e9) : 1.0;
    };
    const double w = roundedSide(outer.width());
    const double h = roundedSide(outer.height());
    const double s = std::min(4096 / std::max(w, h), 1.0);
    const int bw = std::max(static_cast<int>(s * w), 1);
    const int bh = std::max(static_cast<int>(s * std::max(h, 1.0)), 1);
    // Drawn in colour, kept as grey: QPainter's smooth scaling works on 32-bit pixels.
    QImage canvas(bw, bh, QImage::Format_RGB32);
    if (canvas.isNull()) return std::nullopt;
    const int level = std::clamp(fill, 0, 255);
    canvas.fill(QColor(level, level, level));
    if (picture && !picture->isNull()) {
        QPainter painter(&canvas);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        const QRectF target((inner.minX() - outer.minX()) * s, (inner.minY() - outer.minY()) * s,
                            inner.width() * s, inner.height() * s);
        painter.drawImage(target, picture->convertToFormat(QImage::Format_RGB32));
    }
    QImage grey = canvas.convertToFormat(QImage::Format_Grayscale8);
    if (grey.isNull()) return std::nullopt;
    return grey;
}

Rect placementRect(double dw, double dh, double pw, double ph, const std::optional<Point>& center) {
    const double s = std::min({pw / dw, ph / dh, 1.0});
    const Point c = center.value_or(Point{pw / 2, ph / 2});
    return Rect{{c.x - dw * s / 2, c.y - dh * s / 2}, {dw * s, dh * s}};
}

namespace {

std::optional<Asset> store(MediaLibrary& library, const std::string& bytes, std::string name) {
    return library.addData(bytes, AssetKind::image, std::move(name), "png", AssetOrigin::imported(),
                           {"psd"});
}

}  // namespace

Task<PSDImport> importLayers(std::filesystem::path url, MediaLibrary& library,
                             std::optional<PSDPlacement> placement) {
    MediaLibrary* lib = &library;
    // Awaiters are named: GCC 12 destroys a temporary of a co_await expression twice.
    auto parsing = onWorker([url] { return PSDReader::parse(readFile(url)); });
    PSDDocument document = co_await parsing;
    const double dw = document.width, dh = document.height;
    std::optional<Rect> target;
    if (placement) {
        target = placementRect(dw, dh, placement->pageWidth, placement->pageHeight, placement->center);
    }
    const Rect documentRect{{0, 0}, {dw, dh}};

    PSDImport result;
    result.width = dw;
    result.height = dh;
    std::vector<Layer> layers;
    std::set<Uuid> made;
    for (PSDRecord& record : document.layers) {
        Layer layer;
        layer.id = record.id;
        layer.name = record.name;
        layer.parentID = record.parentID;
        bool pixels = false;
        switch (record.kind) {
        case PSDKind::group: {
            GroupContent group;
            group.passThrough = record.blendKey == "pass";
            group.collapsed = false;
            layer.content = LayerContent::group(group);
            layer.frame = documentRect;
            break;
        }
        case PSDKind::adjustment:
            if (!record.adjustment) {
                result.leftOut.push_back(record.name);
                continue;
            }
            layer.content = LayerContent::adjustment(*record.adjustment);
            layer.frame = documentRect;
            break;
        case PSDKind::fill:
            if (!record.fillColor) {
                result.leftOut.push_back(record.name);
                continue;
            }
            layer.content = LayerContent::color(Fill::color(*record.fillColor));
            layer.frame = documentRect;
            break;
        case PSDKind::text:
            if (record.text && record.text->fontAvailable) {
                layer.content = LayerContent::text(record.text->content);
                layer.frame = record.text->frame;
                layer.rotation = record.text->rotation;
                break;
            }
            if (record.text) {
                result.missingFonts.emplace_back(record.name, record.text->fontPostScriptName);
            }
            pixels = true;
            break;
        default: pixels = true; break;
        }

        if (pixels) {
            if (!record.image || record.bounds.width() < 1 || record.bounds.height() < 1) {
                if (record.kind != PSDKind::raster) result.leftOut.push_back(record.name);
                continue;
            }
            const QImage image = *record.image;
            record.image.reset();
            auto encoding = onWorker([image] { return encodePNG(image); });
            const std::optional<std::string> png = co_await encoding;
            const std::optional<Asset> asset = png ? store(*lib, *png, record.name) : std::nullopt;
            if (!asset) {
                result.leftOut.push_back(record.name);
                continue;
            }
            ImageContent content;
            content.assetID = asset->id;
            layer.content = LayerContent::image(content);
            layer.frame = record.bounds;
            const bool rasterizedKind = record.kind == PSDKind::text || record.kind == PSDKind::vector ||
                                        record.kind == PSDKind::smartObject;
            if (rasterizedKind && !(record.kind == PSDKind::text && record.text)) {
                result.rasterized.push_back(record.name);
            }
        }

        const bool adjustment = record.kind == PSDKind::adjustment;
        layer.isVisible = record.isVisible;
        layer.opacity = record.opacity;
        layer.blend = record.kind == PSDKind::group && record.blendKey == "pass"
                          ? BlendMode::normal
                          : blendMode(record.blendKey);
        if (record.clipping) layer.clipped = true;
        if (record.effects && !adjustment) layer.effects = *record.effects;
        if (record.fillOpacity < 1 && !adjustment) layer.fillOpacity = record.fillOpacity;
        if (record.hasEffects) result.stylesNotKept.push_back(record.name);

        if (record.mask || (record.hasMask && record.maskDefault == 0)) {
            const bool pageWide = record.kind == PSDKind::group || adjustment || record.kind == PSDKind::fill;
            const Rect outer = pageWide ? documentRect : layer.frame;
            // Only group and adjustment masks are mapped onto the page: a placed colour layer
            // keeps a mask of its own frame, as every other layer does.
            const bool pageMapped = target && (record.kind == PSDKind::group || adjustment);
            const std::optional<QImage> mask = record.mask;
            const Rect inner = record.maskBounds;
            const int fill = record.maskDefault;
            const Rect page{{0, 0}, {placement ? placement->pageWidth : 0, placement ? placement->pageHeight : 0}};
            const Rect placed = target.value_or(Rect{});
            auto masking = onWorker([=]() -> std::optional<std::string> {
                std::optional<QImage> drawn = renderMask(mask, fill, inner, outer);
                if (drawn && pageMapped) drawn = renderMask(drawn, 0, placed, page);
                if (!drawn) return std::nullopt;
                return encodePNG(*drawn);
            });
            const std::optional<std::string> png = co_await masking;
            const std::optional<Asset> asset = png ? store(*lib, *png, record.name + " mask") : std::nullopt;
            if (asset) {
                layer.mask = LayerMask{asset->id, false, 0, record.maskEnabled};
            } else {
                result.masksNotKept.push_back(record.name);
            }
        }
        made.insert(layer.id);
        layers.push_back(std::move(layer));
    }

    for (Layer& layer : layers) {
        if (layer.parentID && !made.contains(*layer.parentID)) layer.parentID.reset();
    }
    Design scratch;
    scratch.name = "PSD";
    scratch.size = Size{dw, dh};
    scratch.background = Fill::color(RGBA{1, 1, 1, 1});
    scratch.duration = 5;
    scratch.layers = std::move(layers);
    scratch.normalizeLayerTree();
    result.layers = std::vector<Layer>(scratch.layers.begin(), scratch.layers.end());
    result.layerCount = static_cast<int>(result.layers.size());
    co_return result;
}

}  // namespace PSDImporter
}  // namespace pelmora
