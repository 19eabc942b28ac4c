#include "platform/imaging/BandedPNG.h"

#include <zlib.h>

#include <QColorSpace>

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/core/ParallelWork.h"
#include "platform/imaging/ImageFiles.h"
#include "platform/imaging/PNGFilter.h"
#include "platform/imaging/RunDeflate.h"

namespace pelmora {

namespace {

// About this many filtered bytes a band (one deflate block, with Huffman codes of its own):
// enough that the codes cost little, few enough that a picture spreads over every thread.
constexpr std::size_t kBandBytes = std::size_t(1) << 20;
constexpr std::uint8_t kPaeth = 4;

struct FileLayout {
    std::uint8_t colourType = 0;  // PNG's: 0 grey, 2 RGB, 6 RGBA
    int bytesPerPixel = 0;
    QImage::Format rowFormat = QImage::Format_Invalid;  // what the rows are converted to
};

// The colour type Qt's writer gives: RGBA with an alpha channel, RGB without, grey for grey.
std::optional<FileLayout> layoutOf(const QImage& image) {
    switch (image.format()) {
        case QImage::Format_Grayscale8:
            return FileLayout{0, 1, QImage::Format_Grayscale8};
        case QImage::Format_RGB888:
        case QImage::Format_RGB32:
        case QImage::Format_RGBX8888:
            return FileLayout{2, 3, QImage::Format_RGB888};
        case QImage::Format_RGBA8888:
        case QImage::Format_RGBA8888_Premultiplied:
        case QImage::Format_ARGB32:
        case QImage::Format_ARGB32_Premultiplied:
            return FileLayout{6, 4, QImage::Format_RGBA8888};
        default:
            return std::nullopt;
    }
}

void appendBigEndian(std::string& out, std::uint32_t v) {
    const char bytes[4] = {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
    out.append(bytes, 4);
}

void appendChunk(std::string& png, std::string_view type,
                 std::initializer_list<std::string_view> parts) {
    std::size_t length = 0;
    for (const std::string_view part : parts) length += part.size();
    appendBigEndian(png, static_cast<std::uint32_t>(length));
    png.append(type);
    uLong crc = crc32_z(0, reinterpret_cast<const Bytef*>(type.data()), type.size());
    for (const std::string_view part : parts) {
        if (part.empty()) continue;  // zlib takes a null buffer for a request to start again
        png.append(part);
        crc = crc32_z(crc, reinterpret_cast<const Bytef*>(part.data()), part.size());
    }
    appendBigEndian(png, static_cast<std::uint32_t>(crc));
}

// A keyword as PNG wants it: 1 to 79 printable Latin-1 characters, single spaces inside.
std::string pngKeyword(const QString& text, std::string_view fallback) {
    std::string keyword;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if ((u > 32 && u < 127) || (u >= 161 && u <= 255)) {
            keyword += char(u);
        } else if (u == ' ' && !keyword.empty() && keyword.back() != ' ') {
            keyword += ' ';
        }
        if (keyword.size() == 79) break;
    }
    while (!keyword.empty() && keyword.back() == ' ') keyword.pop_back();
    return keyword.empty() ? std::string(fallback) : keyword;
}

// The chunks Qt's reader turns back into the picture's colour space, offset and text. Qt's
// colour spaces are RGB ones, which a grey file may not carry (libpng drops them too).
bool appendDescription(std::string& png, const QImage& image, std::uint8_t colourType) {
    const QByteArray profile = image.colorSpace().isValid() && colourType != 0
                                   ? image.colorSpace().iccProfile()
                                   : QByteArray();
    if (!profile.isEmpty()) {
        std::string packed(compressBound(uLong(profile.size())), '\0');
        uLongf length = uLongf(packed.size());
        if (compress2(reinterpret_cast<Bytef*>(packed.data()), &length,
                      reinterpret_cast<const Bytef*>(profile.constData()), uLong(profile.size()),
                      Z_DEFAULT_COMPRESSION) != Z_OK) {
            return false;
        }
        packed.resize(length);
        const std::string name = pngKeyword(image.colorSpace().description(), "ICC profile");
        // The name, its end, deflate.
        appendChunk(png, "iCCP", {name, std::string_view("\0\0", 2), packed});
    }
    if (!image.offset().isNull()) {
        std::string offset;
        appendBigEndian(offset, static_cast<std::uint32_t>(image.offset().x()));
        appendBigEndian(offset, static_cast<std::uint32_t>(image.offset().y()));
        offset.push_back(char(0));  // pixels
        appendChunk(png, "oFFs", {offset});
    }
    for (const QString& key : image.textKeys()) {
        if (key.isEmpty()) continue;
        const QString value = image.text(key);
        const bool latin1 = std::all_of(value.begin(), value.end(), [](QChar c) {
            const char16_t u = c.unicode();
            return u <= 255 && (u >= 32 || u == '\n') && (u < 127 || u >= 160);
        });
        const std::string keyword = pngKeyword(key, "Text");
        const QByteArray text = latin1 ? value.toLatin1() : value.toUtf8();
        const std::string_view bytes(text.constData(), std::size_t(text.size()));
        if (latin1) {
            appendChunk(png, "tEXt", {keyword, std::string_view("\0", 1), bytes});
        } else {
            // Uncompressed, no language, no translated keyword.
            appendChunk(png, "iTXt", {keyword, std::string_view("\0\0\0\0\0", 5), bytes});
        }
    }
    return true;
}

}  // namespace

// One band's rows filtered and deflated: deflate data that ends on a byte boundary or, for the
// last band, with the final block; with the Adler-32 of its filtered bytes.
struct BandedPNGBands::Band {
    std::string deflated;
    uLong adler = 1;
    uLong crc = 0;  // of `deflated`
    std::size_t length = 0;
    bool ok = false;
};

namespace {

// How a picture is cut into bands.
struct BandPlan {
    FileLayout layout;
    int width = 0, height = 0;
    std::size_t rowBytes = 0;
    int bandRows = 0;
    std::size_t bandCount = 0;
    bool converted = false;

    // Band k's rows, [first, end); it also reads the row above the first.
    int firstRow(std::size_t k) const { return static_cast<int>(k) * bandRows; }
    int endRow(std::size_t k) const { return std::min(height, firstRow(k) + bandRows); }
};

std::optional<BandPlan> planBands(const QImage& image) {
    const std::optional<FileLayout> layout = layoutOf(image);
    if (!layout) return std::nullopt;
    BandPlan plan;
    plan.layout = *layout;
    plan.width = image.width();
    plan.height = image.height();
    plan.rowBytes = std::size_t(plan.width) * std::size_t(layout->bytesPerPixel);
    plan.bandRows = static_cast<int>(
        std::clamp<std::size_t>(kBandBytes / (plan.rowBytes + 1), 1, std::size_t(plan.height)));
    plan.bandCount = std::size_t((plan.height + plan.bandRows - 1) / plan.bandRows);
    plan.converted = image.format() != layout->rowFormat;
    return plan;
}

void encodeBand(const QImage& image, const BandPlan& plan, std::size_t k,
                BandedPNGBands::Band& band) {
    const FileLayout& layout = plan.layout;
    const int width = plan.width;
    const std::size_t rowBytes = plan.rowBytes;
    const int y0 = plan.firstRow(k), y1 = plan.endRow(k);
    // The band's rows with the one above it (the filter's upper neighbours), colour straight.
    const int from = std::max(0, y0 - 1);
    QImage rows;
    const std::uint8_t* first = image.constScanLine(from);
    qsizetype stride = image.bytesPerLine();
    if (plan.converted) {
        const QImage view(first, width, y1 - from, stride, image.format());
        rows = view.convertToFormat(layout.rowFormat);
        if (rows.isNull()) return;
        first = rows.constBits();
        stride = rows.bytesPerLine();
    }
    const std::vector<std::uint8_t> zeros(y0 == 0 ? rowBytes : 0);
    band.length = std::size_t(y1 - y0) * (rowBytes + 1);
    const auto filtered = std::make_unique_for_overwrite<std::uint8_t[]>(band.length);
    for (int y = y0; y < y1; ++y) {
        const std::uint8_t* row = first + (y - from) * stride;
        const std::uint8_t* above = y == 0 ? zeros.data() : row - stride;
        std::uint8_t* out = filtered.get() + std::size_t(y - y0) * (rowBytes + 1);
        out[0] = kPaeth;
        paethFilterRow(row, above, out + 1, rowBytes, std::size_t(layout.bytesPerPixel));
    }
    band.adler = adler32_z(1, filtered.get(), band.length);
    band.deflated = deflateRuns(filtered.get(), band.length, k + 1 == plan.bandCount);
    band.crc = crc32_z(0, reinterpret_cast<const Bytef*>(band.deflated.data()), band.deflated.size());
    band.ok = true;
}

// Every band not yet made, side by side.
void encodeMissingBands(const QImage& image, const BandPlan& plan,
                        std::vector<BandedPNGBands::Band>& bands) {
    std::vector<std::size_t> missing;
    for (std::size_t k = 0; k < plan.bandCount; ++k)
        if (!bands[k].ok) missing.push_back(k);
    forEachInParallel(missing.size(), missing.size(),
                      [&](std::size_t i) { encodeBand(image, plan, missing[i], bands[missing[i]]); });
}

std::optional<std::string> assemble(const QImage& image, const BandPlan& plan,
                                    std::vector<BandedPNGBands::Band>& bands) {
    std::size_t total = 0;
    uLong adler = 1;
    for (const BandedPNGBands::Band& band : bands) {
        if (!band.ok) return std::nullopt;
        total += band.deflated.size();
        adler = adler32_combine(adler, band.adler, static_cast<z_off_t>(band.length));
    }
    std::string png;
    png.reserve(total + 128 + 12 * plan.bandCount);
    png.append("\x89PNG\r\n\x1a\n", 8);
    std::string header;
    appendBigEndian(header, static_cast<std::uint32_t>(plan.width));
    appendBigEndian(header, static_cast<std::uint32_t>(plan.height));
    header.append({char(8), char(plan.layout.colourType), char(0), char(0), char(0)});
    appendChunk(png, "IHDR", {header});
    // Qt's writer keeps the resolution; so does this one.
    if (image.dotsPerMeterX() > 0 || image.dotsPerMeterY() > 0) {
        std::string resolution;
        appendBigEndian(resolution, static_cast<std::uint32_t>(std::max(image.dotsPerMeterX(), 0)));
        appendBigEndian(resolution, static_cast<std::uint32_t>(std::max(image.dotsPerMeterY(), 0)));
        resolution.push_back(char(1));  // per metre
        appendChunk(png, "pHYs", {resolution});
    }
    if (!appendDescription(png, image, plan.layout.colourType)) return std::nullopt;
    // One zlib stream over the bands: its header (deflate, 32 KB window, fastest) before the
    // first, the Adler-32 of everything after the last.
    constexpr std::string_view zlibHeader("\x78\x01", 2);
    std::string checksum;
    appendBigEndian(checksum, static_cast<std::uint32_t>(adler));
    for (std::size_t k = 0; k < plan.bandCount; ++k) {
        // The band's own CRC, made beside the others, joined into the chunk's.
        const std::string_view before = k == 0 ? zlibHeader : std::string_view();
        const std::string_view after =
            k + 1 == plan.bandCount ? std::string_view(checksum) : std::string_view();
        const std::string& deflated = bands[k].deflated;
        appendBigEndian(png, static_cast<std::uint32_t>(before.size() + deflated.size() + after.size()));
        png.append("IDAT");
        uLong crc = crc32_z(0, reinterpret_cast<const Bytef*>("IDAT"), 4);
        if (!before.empty()) crc = crc32_z(crc, reinterpret_cast<const Bytef*>(before.data()), before.size());
        png.append(before);
        png.append(deflated);
        crc = crc32_combine(crc, bands[k].crc, static_cast<z_off_t>(deflated.size()));
        if (!after.empty()) crc = crc32_z(crc, reinterpret_cast<const Bytef*>(after.data()), after.size());
        png.append(after);
        appendBigEndian(png, static_cast<std::uint32_t>(crc));
        std::string().swap(bands[k].deflated);
    }
    appendChunk(png, "IEND", {});
    return png;
}

}  // namespace

std::optional<std::string> encodeBandedPNG(const QImage& image) {
    if (image.isNull()) return std::nullopt;
    const std::optional<BandPlan> plan = planBands(image);
    if (!plan) return encodePng(image);
    std::vector<BandedPNGBands::Band> bands(plan->bandCount);
    encodeMissingBands(image, *plan, bands);
    return assemble(image, *plan, bands);
}

BandedPNGBands::BandedPNGBands() = default;
BandedPNGBands::~BandedPNGBands() = default;

void BandedPNGBands::encodeSteadyRows(const QImage& image, const std::vector<bool>& changing) {
    bands_.clear();
    if (image.isNull() || changing.size() != std::size_t(image.height())) return;
    const std::optional<BandPlan> plan = planBands(image);
    if (!plan) return;
    width_ = image.width();
    height_ = image.height();
    format_ = image.format();
    bands_.resize(plan->bandCount);
    std::vector<std::size_t> steady;
    for (std::size_t k = 0; k < plan->bandCount; ++k) {
        const int from = std::max(0, plan->firstRow(k) - 1), end = plan->endRow(k);
        if (std::none_of(changing.begin() + from, changing.begin() + end, [](bool c) { return c; }))
            steady.push_back(k);
    }
    forEachInParallel(steady.size(), steady.size(),
                      [&](std::size_t i) { encodeBand(image, *plan, steady[i], bands_[steady[i]]); });
}

std::optional<std::string> BandedPNGBands::finish(const QImage& image) {
    std::vector<Band> bands = std::move(bands_);
    bands_.clear();
    if (image.isNull()) return std::nullopt;
    const std::optional<BandPlan> plan = planBands(image);
    if (!plan) return encodePng(image);
    // Bands made from a picture of another size or format are not this picture's.
    if (image.width() != width_ || image.height() != height_ || image.format() != format_ ||
        bands.size() != plan->bandCount) {
        bands.assign(plan->bandCount, Band());
    }
    encodeMissingBands(image, *plan, bands);
    return assemble(image, *plan, bands);
}

}  // namespace pelmora
