/*
 * Reads a Photoshop file, parses it on a worker and turns its records into project layers in two
 * passes. The first pass builds a plan per record and queues the pictures and masks it needs as
 * jobs; a small pool of threads then encodes and writes them. The second pass runs after the jobs
 * have finished, looks their assets up by index, fills in the layers and collects the lists behind
 * the report text. Plans sit at the same index as their records and point into the job list by
 * position, so neither list may be reordered between the passes. Written assets join the library
 * at the end, or just before an error is rethrown.
 */
#include "appmodel/PSDImporter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <exception>
#include <functional>
#include <set>
#include <stdexcept>
#include <system_error>
#include <thread>

#include <QPainter>

#include "model/Design.h"
#include "platform/core/UsableCores.h"
#include "render/ImageEncoders.h"
#include "state/MediaLibrary.h"
#include "state/MediaLibraryWrites.h"

namespace pelmora {

namespace {

constexpr std::string_view kSeparator = " \u00B7 ";

std::string countOf(std::size_t n) {
    return std::to_string(n);
}

}  // namespace

std::string PSDImport::reportText() const {
    std::string text = countOf(static_cast<std::size_t>(layerCount)) + " layers";
    // Appends one part with its separator, and nothing for a count of zero, so an import that kept
    // everything reads as the layer count alone.
    const auto piece = [&](std::size_t n, const std::string& words) {
        if (n == 0) return;
        text += kSeparator;
        text += countOf(n) + words;
    };
    piece(rasterized.size(), " text/shape/smart object as pixels");
    if (!missingFonts.empty()) {
        // The set drops repeated fonts and sorts them, while the count stays per layer: three text
        // layers in two missing fonts give 3 followed by two names.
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
    // Closes the descriptor on each way out, including the throws below and a failed allocation of
    // the buffer.
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat info {};
    // The type is checked on the open descriptor rather than on the path, so the file tested is
    // the one that is read even if the path is replaced meanwhile.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        throw std::runtime_error("The file could not be read.");
    }
    if (info.st_size > kMaxFileBytes) throw PSDError(PSDError::tooLarge);
    // The size is taken once: bytes appended to the file after this point are not read, and the
    // loop below only has to fill this buffer.
    PSDBytes bytes(static_cast<std::size_t>(info.st_size));
    std::size_t got = 0;
    while (got < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
        // A read interrupted by a signal has transferred nothing, so it is tried again at the same
        // offset.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw std::runtime_error("The file could not be read.");
        if (n == 0) break;  // shorter than it said: what is there is parsed
        got += static_cast<std::size_t>(n);
    }
    bytes.resize(got);
    return bytes;
}

// Keys are four characters long, padded with spaces ("mul ", "hue "), and must match exactly.
// Several keys share the nearest mode the project has, such as the four light variants and "hMix"
// under hardLight. A key not in the table, "pass" among them, gives normal.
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
    // Brings a side to a whole number from 1 to 1e9. NaN and infinity become 1, so the scale below
    // never divides by zero and the casts to int stay in range.
    const auto roundedSide = [](double v) {
        const double r = std::round(v);
        return std::isfinite(r) ? std::clamp(r, 1.0, 1e9) : 1.0;
    };
    const double w = roundedSide(outer.width());
    const double h = roundedSide(outer.height());
    // One scale for both sides keeps the proportions, and the cap of 1 stops enlarging: 8192 ×
    // 2048 gives 0.5 and a 4096 × 1024 canvas, while 300 × 200 stays as it is.
    const double s = std::min(4096 / std::max(w, h), 1.0);
    const int bw = std::max(static_cast<int>(s * w), 1);
    // A very thin rectangle would otherwise truncate to no rows: 100000 × 10 scales by 0.04096,
    // and 0.4096 of a row becomes 1.
    const int bh = std::max(static_cast<int>(s * std::max(h, 1.0)), 1);
    // Drawn in colour, kept as grey: QPainter's smooth scaling works on 32-bit pixels.
    QImage canvas(bw, bh, QImage::Format_RGB32);
    if (canvas.isNull()) return std::nullopt;
    const int level = std::clamp(fill, 0, 255);
    canvas.fill(QColor(level, level, level));
    if (picture && !picture->isNull()) {
        QPainter painter(&canvas);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // The inner rectangle is moved to the outer one's origin, then scaled like the canvas.
        // Parts that reach past the outer rectangle are clipped by the painter, and what the
        // picture does not cover keeps the fill level.
        const QRectF target((inner.minX() - outer.minX()) * s, (inner.minY() - outer.minY()) * s,
                            inner.width() * s, inner.height() * s);
        painter.drawImage(target, picture->convertToFormat(QImage::Format_RGB32));
    }
    QImage grey = canvas.convertToFormat(QImage::Format_Grayscale8);
    if (grey.isNull()) return std::nullopt;
    return grey;
}

Rect placementRect(double dw, double dh, double pw, double ph, const std::optional<Point>& center) {
    // The tighter side decides. A 2000 × 1000 document on a 1000 × 1000 page gets min(0.5, 1, 1) =
    // 0.5, so it measures 1000 × 500 and, centred on the page, starts at (0, 250).
    const double s = std::min({pw / dw, ph / dh, 1.0});
    const Point c = center.value_or(Point{pw / 2, ph / 2});
    return Rect{{c.x - dw * s / 2, c.y - dh * s / 2}, {dw * s, dh * s}};
}

namespace {

// One picture of the import: made (a layer's PNG, a mask drawn and encoded) and written into
// the media folder off the main thread.
struct PSDPictureJob {
    std::function<std::optional<std::string>()> make;
    std::string name;
    std::optional<Asset> stored;
    std::exception_ptr failure;
};

// Makes and writes the pictures a few at a time, each worker taking the next one in order.
// Four at most: every encoding holds a converted copy of its picture, and more of them would
// raise the import's peak memory.
void storePSDPictures(std::vector<PSDPictureJob>& jobs) {
    const auto cores = std::size_t(usableCores());
    // The calling thread counts as one of the workers: 8 cores and 10 jobs give 4, which is three
    // new threads plus the caller. With no jobs this is 0, no thread starts and the caller's own
    // pass ends at once.
    const std::size_t workers = std::min<std::size_t>({cores, 4, jobs.size()});
    std::atomic<std::size_t> next{0};
    const auto work = [&jobs, &next] {
        // The atomic counter hands an index to one worker alone, so a job's fields need no lock.
        // The vector itself must not grow or shrink while the workers run.
        for (std::size_t i = next++; i < jobs.size(); i = next++) {
            PSDPictureJob& job = jobs[i];
            try {
                const std::optional<std::string> png = job.make();
                job.make = nullptr;  // the picture goes as soon as it is encoded
                if (png)
                    job.stored = writeLibraryData(*png, AssetKind::image, job.name, "png",
                                                  AssetOrigin::imported(), {"psd"});
            } catch (...) {
                // An exception leaving a thread's function would end the process, so it is kept in
                // the job for the importer to rethrow. The worker goes on with the next job.
                job.failure = std::current_exception();
            }
            // Covers the case where making the picture threw and the release above was not
            // reached.
            job.make = nullptr;
        }
    };
    std::vector<std::thread> threads;
    for (std::size_t k = 1; k < workers; ++k) {
        try {
            threads.emplace_back(work);
        } catch (const std::system_error&) {
            break;  // fewer threads, same pictures
        }
    }
    work();
    // The workers hold references to the local counter and to the job list, so they have to finish
    // before this function returns.
    for (std::thread& thread : threads) thread.join();
}

void removeStoredPicture(PSDPictureJob& job) {
    if (!job.stored) return;
    if (const std::optional<std::filesystem::path> file = MediaLibrary::makeAssetURL(*job.stored))
        std::filesystem::remove(*file);
    // Clearing the asset matters as much as deleting the file: the final collection adds each job
    // that still has one to the library.
    job.stored.reset();
}

// What the first pass decided for a record: its layer so far, whether it is left out before
// any picture is made, and its pictures' jobs.
struct PSDLayerPlan {
    // The two flags are read together later: skipped without pixels is an adjustment or fill that
    // had no usable value, skipped with pixels is a record whose picture was missing or empty. The
    // two numbers are positions in the job list, with -1 for no job.
    Layer layer;
    bool pixels = false;
    bool skipped = false;
    int picture = -1;
    int mask = -1;
};

}  // namespace

Task<PSDImport> importLayers(std::filesystem::path url, MediaLibrary& library,
                             std::optional<PSDPlacement> placement) {
    // The library is used again after both waits, so it has to outlive the whole task and not just
    // the call that starts it.
    MediaLibrary* lib = &library;
    // Awaiters are named: GCC 12 destroys a temporary of a co_await expression twice.
    auto parsing = onWorker([url] { return PSDReader::parse(readFile(url)); });
    PSDDocument document = co_await parsing;
    const double dw = document.width, dh = document.height;
    // The placement affects nothing but group and adjustment masks here. Layer frames and the
    // result's size stay in document coordinates.
    std::optional<Rect> target;
    if (placement) {
        target = placementRect(dw, dh, placement->pageWidth, placement->pageHeight, placement->center);
    }
    const Rect documentRect{{0, 0}, {dw, dh}};

    // First pass: each record's layer and the pictures it needs, all made together afterwards.
    auto jobs = std::make_shared<std::vector<PSDPictureJob>>();
    std::vector<PSDLayerPlan> plans;
    plans.reserve(document.layers.size());
    for (PSDRecord& record : document.layers) {
        PSDLayerPlan plan;
        Layer& layer = plan.layer;
        layer.id = record.id;
        layer.name = record.name;
        layer.parentID = record.parentID;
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
                plan.skipped = true;
                break;
            }
            layer.content = LayerContent::adjustment(*record.adjustment);
            layer.frame = documentRect;
            break;
        case PSDKind::fill:
            if (!record.fillColor) {
                plan.skipped = true;
                break;
            }
            layer.content = LayerContent::color(Fill::color(*record.fillColor));
            layer.frame = documentRect;
            break;
        case PSDKind::text:
            // Text stays live only when its font is available. Otherwise control reaches the pixel
            // path below, and the second pass reports the missing font.
            if (record.text && record.text->fontAvailable) {
                layer.content = LayerContent::text(record.text->content);
                layer.frame = record.text->frame;
                layer.rotation = record.text->rotation;
                break;
            }
            plan.pixels = true;
            break;
        default: plan.pixels = true; break;
        }
        if (plan.pixels) {
            if (!record.image || record.bounds.width() < 1 || record.bounds.height() < 1) {
                plan.skipped = true;
            } else {
                plan.picture = int(jobs->size());
                // The picture is moved into the job, not copied. The document lives until the
                // import ends, so a copy left in the record would keep the pixels in memory after
                // their encoding.
                jobs->push_back({[image = std::move(*record.image)] { return encodePNG(image); },
                                 record.name, std::nullopt, nullptr});
                record.image.reset();
                layer.frame = record.bounds;
            }
        }
        // A mask without a picture still counts when its default is 0, since it is black all over.
        // With another default and no picture no job is made.
        if (!plan.skipped && (record.mask || (record.hasMask && record.maskDefault == 0))) {
            const bool adjustment = record.kind == PSDKind::adjustment;
            const bool pageWide = record.kind == PSDKind::group || adjustment || record.kind == PSDKind::fill;
            const Rect outer = pageWide ? documentRect : layer.frame;
            // Only group and adjustment masks are mapped onto the page: a placed colour layer
            // keeps a mask of its own frame, as every other layer does.
            const bool pageMapped = target && (record.kind == PSDKind::group || adjustment);
            // Copied into locals so that the closure, which captures by value and runs on a
            // worker, carries these few values instead of the whole record.
            const std::optional<QImage> mask = record.mask;
            const Rect inner = record.maskBounds;
            const int fill = record.maskDefault;
            const Rect page{{0, 0}, {placement ? placement->pageWidth : 0, placement ? placement->pageHeight : 0}};
            const Rect placed = target.value_or(Rect{});
            plan.mask = int(jobs->size());
            jobs->push_back({[=]() -> std::optional<std::string> {
                                 std::optional<QImage> drawn = renderMask(mask, fill, inner, outer);
                                 // The mask, drawn at document size, is drawn again at its place
                                 // on the page, with black around it. For the 2000 × 1000 document
                                 // on a 1000 × 1000 page it covers y from 250 to 750, and the
                                 // bands above and below are black.
                                 if (drawn && pageMapped) drawn = renderMask(drawn, 0, placed, page);
                                 if (!drawn) return std::nullopt;
                                 return encodePNG(*drawn);
                             },
                             record.name + " mask", std::nullopt, nullptr});
        }
        // Skipped records get a plan too, since the second pass finds plans by the record's index.
        plans.push_back(std::move(plan));
    }

    // Every picture made and written off the main thread, a few at a time.
    auto storing = onWorker([jobs] { storePSDPictures(*jobs); });
    co_await storing;

    // A picture that failed with an error ends the import as it did when the pictures were
    // made one by one: those before it are kept, those after it removed.
    std::size_t keptJobs = jobs->size();
    // Looks for the first failure in job order, which need not be the one that happened first. If
    // job 2 of 0 to 4 failed, the assets of 0 and 1 are kept and the files of 3 and 4 are removed.
    for (std::size_t i = 0; i < jobs->size(); ++i)
        if ((*jobs)[i].failure) {
            keptJobs = i;
            break;
        }
    if (keptJobs < jobs->size()) {
        std::vector<Asset> kept;
        for (std::size_t i = 0; i < jobs->size(); ++i) {
            if (i < keptJobs) {
                if ((*jobs)[i].stored) kept.push_back(*(*jobs)[i].stored);
            } else {
                removeStoredPicture((*jobs)[i]);
            }
        }
        addWrittenAssets(*lib, std::move(kept));
        std::rethrow_exception((*jobs)[keptJobs].failure);
    }

    // Second pass: the layers and the report, in the records' order.
    PSDImport result;
    result.width = dw;
    result.height = dh;
    std::vector<Layer> layers;
    // Ids of the layers that are really kept, used at the end to find parents that did not make
    // it.
    std::set<Uuid> made;
    for (std::size_t r = 0; r < document.layers.size(); ++r) {
        const PSDRecord& record = document.layers[r];
        PSDLayerPlan& plan = plans[r];
        Layer& layer = plan.layer;
        if (plan.skipped && !plan.pixels) {
            result.leftOut.push_back(record.name);
            continue;
        }
        if (record.kind == PSDKind::text && plan.pixels && record.text) {
            result.missingFonts.emplace_back(record.name, record.text->fontPostScriptName);
        }

        if (plan.pixels) {
            if (plan.skipped) {
                // A raster layer with nothing in it is dropped without a word, while an empty
                // record of another kind is reported as left out.
                if (record.kind != PSDKind::raster) result.leftOut.push_back(record.name);
                continue;
            }
            const std::optional<Asset>& asset = (*jobs)[std::size_t(plan.picture)].stored;
            if (!asset) {
                result.leftOut.push_back(record.name);
                // Its mask would not have been made.
                if (plan.mask >= 0) removeStoredPicture((*jobs)[std::size_t(plan.mask)]);
                continue;
            }
            ImageContent content;
            content.assetID = asset->id;
            layer.content = LayerContent::image(content);
            const bool rasterizedKind = record.kind == PSDKind::text || record.kind == PSDKind::vector ||
                                        record.kind == PSDKind::smartObject;
            // Text with parsed content is already listed under missing fonts, so it is kept out of
            // this list and not reported twice.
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
        // Set only below 1, so a fully filled layer keeps the model's own default.
        if (record.fillOpacity < 1 && !adjustment) layer.fillOpacity = record.fillOpacity;
        if (record.hasEffects) result.stylesNotKept.push_back(record.name);

        if (plan.mask >= 0) {
            const std::optional<Asset>& asset = (*jobs)[std::size_t(plan.mask)].stored;
            if (asset) {
                layer.mask = LayerMask{asset->id, false, 0, record.maskEnabled};
            } else {
                // A mask that could not be made does not cost the layer: it is kept unmasked and
                // named in the report.
                result.masksNotKept.push_back(record.name);
            }
        }
        // The id is read before the next line moves the layer away.
        made.insert(layer.id);
        layers.push_back(std::move(layer));
    }
    // The pictures join the library in one change, in the order they were made.
    std::vector<Asset> stored;
    for (const PSDPictureJob& job : *jobs)
        if (job.stored) stored.push_back(*job.stored);
    addWrittenAssets(*lib, std::move(stored));

    for (Layer& layer : layers) {
        // A parent id that names no kept layer would point nowhere, so such a layer goes to the
        // top level before the tree is normalized.
        if (layer.parentID && !made.contains(*layer.parentID)) layer.parentID.reset();
    }
    // The tree repair works on a whole design, so the layers are lent to a temporary one. Only its
    // layers are taken back; the name, background and duration go no further.
    Design scratch;
    scratch.name = "PSD";
    scratch.size = Size{dw, dh};
    scratch.background = Fill::color(RGBA{1, 1, 1, 1});
    scratch.duration = 5;
    scratch.layers = std::move(layers);
    scratch.normalizeLayerTree();
    result.layers = std::vector<Layer>(scratch.layers.begin(), scratch.layers.end());
    // Counted after the repair, so the report gives the number of layers actually returned.
    result.layerCount = static_cast<int>(result.layers.size());
    co_return result;
}

}  // namespace PSDImporter
}  // namespace pelmora
