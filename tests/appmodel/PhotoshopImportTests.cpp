// Photoshop files turned into layers, opened as projects and placed on pages.

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include <QImage>

#include "appmodel/AppModelFixture.h"
#include "appmodel/PSDImporter.h"
#include "editor/ProjectEditor.h"
#include "platform/core/AtomicFile.h"
#include "platform/imaging/BandedPNG.h"
#include "psd/PSDBuilder.h"
#include "render/ImageEncoders.h"
#include "state/MediaLibrary.h"

namespace pelmora::testing {
namespace {

using namespace pelmora::test;

// Writes the bytes and hands the path back, so a call can be nested inside the import it feeds.
// The stream is a temporary that is destroyed at the end of its statement, so the data is flushed
// and the handle closed before anyone reads the path. A file already there is overwritten.
std::filesystem::path writeFile(const std::filesystem::path& path, const PSDBytes& bytes) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
    return path;
}

// Tests call the importer directly through run(), which yields a result, or go through the app or
// editor and then call settle(), because those calls give nothing to wait on.
class PhotoshopImportTest : public AppModelTest {
protected:
    // Runs the task's main-thread steps and background work until it has finished.
    template <class T>
    T run(Task<T> task) {
        // Stays empty until the completion callback fills it, which is what ends the loop below.
        // The callback captures this local by reference, so run() must not return before it has
        // fired.
        std::optional<TaskResult<T>> outcome;
        startTask(std::move(task), std::function<void(TaskResult<T>)>([&](TaskResult<T> r) { outcome = std::move(r); }));
        while (!outcome) drainBackgroundWork();
        return outcome->get();
    }
    // A fixed number of rounds instead of a condition, so it also serves the cases where nothing
    // is expected to happen. Work that needs more than 50 rounds would still be pending when it
    // returns.
    void settle() {
        for (int i = 0; i < 50; ++i) drainBackgroundWork();
    }
    // Returns a copy, so the result does not depend on the library's list staying unchanged. With
    // equal names the first in library order wins.
    std::optional<Asset> assetNamed(const std::string& name) {
        for (const Asset& a : app->getLibrary().assets()) {
            if (a.name == name) return a;
        }
        return std::nullopt;
    }
};

// n is the number of pixels, not a side: a 4 × 4 layer needs solid(16, ...).
std::vector<std::array<std::uint8_t, 4>> solid(int n, std::array<std::uint8_t, 4> p) {
    return std::vector<std::array<std::uint8_t, 4>>(static_cast<std::size_t>(n), p);
}

// A document with one record of each path through the importer.
TestDocument everyKind() {
    TestDocument d;
    d.width = 40, d.height = 30;
    TestLayer divider;
    // Photoshop lists records from the bottom up, so a group starts with its closing divider
    // (section type 3) and ends with the folder record (type 1). Masked and Hidden all stand
    // between the two and so belong to Folder.
    divider.blocks = {sectionBlock(3)};
    TestLayer masked = pixelLayer("Masked", 2, 3, 4, 4, solid(16, {255, 0, 0, 255}));
    // The rectangle is given as top, left, bottom, right, unlike pixelLayer, which takes left,
    // top, width, height. This mask covers rows 2 to 3 and columns 3 to 4, hence the four bytes in
    // the channel below. The layer starts at row 3, so the mask's first row lies above it.
    masked.maskData = maskData(2, 3, 4, 5, 0, 0);
    masked.channels.push_back(rawChannel(-2, {255, 0, 255, 0}));
    TestLayer hidden = pixelLayer("Hidden all", 0, 0, 1, 1, solid(1, {1, 2, 3, 255}));
    // An empty rectangle with default 0 and no mask channel: the default alone hides the whole
    // layer. The importer has to make a black mask of it instead of treating the mask as absent.
    hidden.maskData = maskData(0, 0, 0, 0, 0, 0);
    TestLayer folder;
    folder.name = "Folder";
    // Pass-through is a blend key in the file, but it comes out as a flag on the group's content
    // while the layer's own blend is normal.
    folder.blendKey = "pass";
    folder.blocks = {sectionBlock(1)};
    TestLayer levels;
    levels.name = "Levels";
    levels.blocks = {{"levl", PSDBytes(12, 0)}};
    TestLayer broken;
    broken.name = "Broken curves";
    // One byte is too little for a curves block, so the record lands in leftOut and the rest of
    // the document still imports.
    broken.blocks = {{"curv", {1}}};
    TestLayer fill;
    fill.name = "Fill";
    // Three colour keys, each followed by the type "doub" and a big-endian double on a 0 to 255
    // scale: pure green.
    fill.blocks = {{"SoCo", BigEndian{}.text("Rd  doub").f64(0).text("Grn doub").f64(255).text("Bl  doub").f64(0).bytes}};
    TestLayer shape = pixelLayer("Shape", 5, 5, 2, 2, solid(4, {0, 0, 255, 255}));
    // The vector block marks the record as a shape. It has pixels as well, so it is kept as a
    // picture and listed in rasterized.
    shape.blocks = {{"vscg", {0, 0, 0, 0}}};
    // Vivid light has no mode of its own on import; the test expects hard light.
    shape.blendKey = "vLit";
    shape.clipping = 1;
    TestLayer smart;
    smart.name = "Smart";
    // A smart object without pixels leaves nothing to show, so it is reported as left out.
    smart.blocks = {{"SoLd", {}}};
    TestLayer empty;
    // Neither pixels nor blocks: this record becomes no layer and is not reported either.
    empty.name = "Empty";
    TestLayer styled = pixelLayer("Styled", 0, 0, 1, 1, solid(1, {9, 9, 9, 255}));
    // The style block is not readable as effects, which puts the name in stylesNotKept. The second
    // block holds the fill opacity as a byte, 128 of 255.
    styled.blocks = {{"lfx2", {0, 0, 0, 0, 0, 0, 0, 15}}, {"iOpa", {128}}};
    // The order carries meaning: divider before members before folder, and Shape after Fill so
    // that it has a layer below to clip to.
    d.layers = {divider, masked, hidden, folder, levels, broken, fill, shape, smart, empty, styled};
    return d;
}

TEST_F(PhotoshopImportTest, RecordsBecomeLayersAssetsAndReport) {
    const auto file = writeFile(scratch / "every.psd", build(everyKind()));
    const PSDImport imported = run(PSDImporter::importLayers(file, app->getLibrary(), std::nullopt));
    EXPECT_EQ(imported.width, 40);
    // Eleven records go in: seven become layers, these two are left out, and the divider and Empty
    // vanish without a mention.
    EXPECT_EQ(imported.leftOut, (std::vector<std::string>{"Broken curves", "Smart"}));
    EXPECT_EQ(imported.rasterized, std::vector<std::string>{"Shape"});
    EXPECT_EQ(imported.stylesNotKept, std::vector<std::string>{"Styled"});
    EXPECT_EQ(imported.reportText(), "7 layers \u00B7 1 text/shape/smart object as pixels \u00B7 1 layer styles not fully kept \u00B7 2 left out");

    // The map points into imported.layers, so imported has to outlive it and its vector must not
    // change.
    std::map<std::string, const Layer*> byName;
    for (const Layer& l : imported.layers) byName[l.name] = &l;
    // Also shows that the names are distinct and that the group's divider did not become a layer.
    ASSERT_EQ(byName.size(), 7u);
    const Layer& folder = *byName.at("Folder");
    EXPECT_TRUE(folder.content.get<LayerContent::Group>()->passThrough);
    EXPECT_EQ(folder.blend, BlendMode::normal);
    const Layer& masked = *byName.at("Masked");
    EXPECT_EQ(masked.parentID, folder.id);
    EXPECT_FALSE(masked.clipped);
    // The frame comes from the layer's own bounds; the mask's smaller rectangle does not shrink
    // it.
    EXPECT_EQ(masked.frame, (Rect{{2, 3}, {4, 4}}));
    ASSERT_TRUE(masked.mask);
    EXPECT_EQ(byName.at("Shape")->clipped, true);
    EXPECT_EQ(byName.at("Shape")->blend, BlendMode::hardLight);
    EXPECT_TRUE(byName.at("Levels")->isAdjustmentLayer());
    // An adjustment has no pixels to give it bounds, so it takes the whole canvas.
    EXPECT_EQ(byName.at("Levels")->frame, (Rect{{0, 0}, {40, 30}}));
    EXPECT_TRUE(byName.at("Fill")->content.is<LayerContent::Color>());
    // An unreadable style keeps the fill opacity apart.
    EXPECT_EQ(byName.at("Styled")->fillOpacity, 128 / 255.0);
    // The layer opacity stays at 1: the fill opacity must not be multiplied into it.
    EXPECT_EQ(byName.at("Styled")->opacity, 1);

    // Pictures and masks are PNG assets tagged "psd"; the mask hiding everything is black.
    const auto picture = assetNamed("Masked");
    // A mask is stored as its own asset, named after its layer with " mask" added.
    const auto mask = assetNamed("Masked mask");
    ASSERT_TRUE(picture && mask);
    EXPECT_EQ(picture->tags, std::vector<std::string>{"psd"});
    EXPECT_EQ(mask->tags, std::vector<std::string>{"psd"});
    EXPECT_EQ(masked.mask->assetID, mask->id);
    const auto hiddenMask = assetNamed("Hidden all mask");
    ASSERT_TRUE(hiddenMask);
    const QImage black(QString::fromStdString(MediaLibrary::makeAssetURL(*hiddenMask)->string()));
    EXPECT_EQ(qGray(black.pixel(0, 0)), 0);
}

// The pictures are made side by side off the main thread: each stored file is byte for byte
// what encoding its record's picture gives, and the library receives them in the order the
// records give them, as when they were stored one by one.
TEST_F(PhotoshopImportTest, PicturesMadeTogetherEqualThoseMadeOneByOne) {
    TestDocument d = everyKind();
    for (int k = 0; k < 6; ++k) {
        std::vector<std::array<std::uint8_t, 4>> pixels;
        // The values depend on both i and k, so no two Extra pictures are equal and a picture
        // stored under the wrong layer fails the byte comparison. The casts wrap modulo 256: i =
        // 40, k = 0 gives 280, stored as 24.
        for (int i = 0; i < 12 * 9; ++i)
            pixels.push_back({std::uint8_t(i * 7 + k), std::uint8_t(k * 40), std::uint8_t(i), 255});
        d.layers.push_back(pixelLayer("Extra " + std::to_string(k), k, k, 12, 9, pixels));
    }
    const auto file = writeFile(scratch / "many.psd", build(d));
    // The library may hold assets already, so the count is checked against this starting point.
    const std::size_t before = app->getLibrary().assets().size();
    const PSDImport imported = run(PSDImporter::importLayers(file, app->getLibrary(), std::nullopt));
    // A second, independent parse supplies the source pictures to encode and the order of the
    // records.
    const PSDDocument parsed = PSDReader::parse(PSDImporter::readFile(file));

    // Each parse gives its records new identifiers: the names, all different here, match them.
    std::map<std::string, const Layer*> byName;
    for (const Layer& l : imported.layers) byName[l.name] = &l;
    std::vector<std::string> storedNames;  // in the order the records give them
    int compared = 0;
    for (const PSDRecord& record : parsed.layers) {
        const auto found = byName.find(record.name);
        // Records that gave no layer, such as Smart, are passed over.
        if (found == byName.end()) continue;
        const Layer& layer = *found->second;
        if (const ImageContent* image = layer.content.get<LayerContent::Image>()) {
            ASSERT_TRUE(record.image) << record.name;
            const std::optional<Asset> asset = app->getLibrary().findAsset(image->assetID);
            ASSERT_TRUE(asset) << record.name;
            // Compares the stored bytes, not decoded pixels, so a change in how the importer
            // encodes would show even if the picture looked the same.
            EXPECT_EQ(readWholeFile(*MediaLibrary::makeAssetURL(*asset)),
                      encodeBandedPNG(*record.image))
                << record.name;
            storedNames.push_back(record.name);
            ++compared;
        }
        // Each mask is expected right after its own layer's picture. A layer may also have a mask
        // and no picture, which is why this stands outside the branch above.
        if (layer.mask) storedNames.push_back(record.name + " mask");
    }
    // Without a lower bound the loop could match nothing and the test would still pass.
    EXPECT_GE(compared, 8);
    const std::vector<Asset>& assets = app->getLibrary().assets();
    // An exact count: an extra or doubly stored asset fails here, before the order is looked at.
    ASSERT_EQ(assets.size(), before + storedNames.size());
    std::vector<std::string> libraryOrder;
    // The library lists the newest asset first, so this import's assets fill the front of the
    // list, last stored at index 0. Reversing storedNames makes the two comparable. The size check
    // above keeps assets[i] in range.
    for (std::size_t i = 0; i < storedNames.size(); ++i) libraryOrder.push_back(assets[i].name);
    std::reverse(storedNames.begin(), storedNames.end());
    EXPECT_EQ(libraryOrder, storedNames);
}

// The pictures the import stores decode to what decoding Qt's PNG of each layer's premultiplied
// pixels, (c × a + 127) ÷ 255, gives: the files the import wrote before it made them itself. A
// real file of several layers: a full-size one in PackBits with every alpha, a raw one with a
// mask, one past the canvas's edge, one without transparency.
TEST_F(PhotoshopImportTest, StoredPicturesDecodeToTheLayersPixels) {
    struct Source {
        std::string name;
        int left, top, width, height;
        bool packBits, transparent;
    };
    // Past the edge spans x from -50 to 150 and y from 1800 to 1980 on a canvas 1920 high. Its
    // whole 200 × 180 picture is expected, not just the part on the canvas.
    const Source sources[] = {{"Photo", 0, 0, 1080, 1920, true, true},
                              {"Raw", 40, 300, 333, 257, false, true},
                              {"Past the edge", -50, 1800, 200, 180, true, true},
                              {"Opaque", 500, 10, 64, 33, true, false}};
    TestDocument d;
    d.width = 1080, d.height = 1920;
    std::map<std::string, QImage> premultiplied;
    // A fixed start gives the same noise on each run. The arithmetic is unsigned, so it wraps by
    // definition.
    std::uint32_t seed = 17;
    for (const Source& s : sources) {
        std::vector<std::array<std::uint8_t, 4>> pixels;
        QImage want(s.width, s.height, QImage::Format_RGBA8888_Premultiplied);
        for (int y = 0; y < s.height; ++y) {
            for (int x = 0; x < s.width; ++x) {
                seed = seed * 1664525u + 1013904223u;
                // Squares of 100 pixels alternate like a chessboard: (150, 20) gives 1 + 0 and is
                // noisy, (150, 150) gives 2 and is smooth. PackBits thus meets both long and short
                // runs.
                const bool grain = (x / 100 + y / 100) % 2;  // smooth squares beside noisy ones
                // Alpha is (x + 2y) % 256, so any row at least 256 pixels wide holds every alpha
                // value, including 0 and 255.
                std::array<std::uint8_t, 4> p{
                    std::uint8_t(grain ? seed >> 24 : x + y), std::uint8_t(x * 3),
                    std::uint8_t(grain ? seed >> 16 : y), std::uint8_t((x + 2 * y) % 256)};
                if (!s.transparent) p[3] = 255;
                pixels.push_back(p);
                std::uint8_t* out = want.scanLine(y) + 4 * x;
                // Adding 127 rounds to nearest instead of down: c = 100 with a = 130 gives 13127 /
                // 255 = 51, where plain division of 13000 would give 50. With alpha 0 all colours
                // become 0.
                for (int c = 0; c < 3; ++c) out[c] = std::uint8_t((p[c] * p[3] + 127) / 255);
                out[3] = p[3];
            }
        }
        TestLayer layer = pixelLayer(s.name, s.left, s.top, s.width, s.height, pixels, s.packBits);
        // Drops the alpha channel altogether, which relies on pixelLayer adding it last. The
        // expected picture already has alpha 255 throughout, which is how a layer without that
        // channel must read.
        if (!s.transparent) layer.channels.pop_back();
        premultiplied[s.name] = want;
        d.layers.push_back(std::move(layer));
    }
    // The raw layer's mask: a ramp over part of it, white outside.
    TestLayer& raw = d.layers[1];
    // Taken only after all layers are pushed, since a push could move the vector's elements and
    // leave the reference dangling. Rows 320 to 420 and columns 60 to 260 make 100 × 200 values,
    // the length of the ramp below, and lie wholly inside the layer.
    raw.maskData = maskData(320, 60, 420, 260, 255, 0);
    PSDBytes ramp;
    // i % 200 is the column, so each row runs from 0 to 199. A mask shifted or read with the wrong
    // row length would show at once.
    for (int i = 0; i < 100 * 200; ++i) ramp.push_back(std::uint8_t(i % 200));
    raw.channels.push_back(rawChannel(-2, ramp));

    const auto file = writeFile(scratch / "layers.psd", build(d));
    const PSDImport imported =
        run(PSDImporter::importLayers(file, app->getLibrary(), std::nullopt));
    const auto decodedAsset = [](const Asset& asset) {
        return QImage(QString::fromStdString(MediaLibrary::makeAssetURL(asset)->string()));
    };
    // The expected picture goes through PNG and back as well. Both sides then have the decoder's
    // pixel format and the same rounding from premultiplied to straight colour, so they can be
    // compared exactly.
    const auto decodedQtPNG = [](const QImage& picture) {
        const std::string png = *encodePNG(picture);
        return QImage::fromData(reinterpret_cast<const uchar*>(png.data()), int(png.size()), "png");
    };
    int compared = 0;
    for (const Layer& layer : imported.layers) {
        const ImageContent* image = layer.content.get<LayerContent::Image>();
        ASSERT_TRUE(image) << layer.name;
        const std::optional<Asset> asset = app->getLibrary().findAsset(image->assetID);
        ASSERT_TRUE(asset) << layer.name;
        const QImage stored = decodedAsset(*asset),
                     before = decodedQtPNG(premultiplied.at(layer.name));
        // The byte comparison below means something only if both images have the same format and
        // size.
        ASSERT_EQ(stored.format(), before.format()) << layer.name;
        ASSERT_EQ(stored.size(), before.size()) << layer.name;
        // The library measures the file as it measured Qt's.
        EXPECT_EQ(asset->pixelWidth, before.width()) << layer.name;
        EXPECT_EQ(asset->pixelHeight, before.height()) << layer.name;
        // Holds for the layer without transparency too: its picture is still stored with an alpha
        // channel.
        EXPECT_TRUE(asset->hasAlpha) << layer.name;
        // Row by row, since a scan line may end in padding bytes whose content is undefined. Four
        // bytes make a pixel here.
        for (int y = 0; y < stored.height(); ++y)
            ASSERT_EQ(std::memcmp(stored.constScanLine(y), before.constScanLine(y),
                                  std::size_t(stored.width()) * 4),
                      0)
                << layer.name << " row " << y;
        ++compared;
    }
    // Shows that all four layers arrived; an empty import would skip the loop and pass.
    EXPECT_EQ(compared, 4);

    // The mask as it is drawn over the layer's frame, in grey.
    const PSDDocument parsed = PSDReader::parse(PSDImporter::readFile(file));
    // Raw is the second record, in the same order as in the sources table.
    const PSDRecord& masked = parsed.layers[1];
    ASSERT_TRUE(masked.mask);
    const QImage drawn =
        *PSDImporter::renderMask(masked.mask, masked.maskDefault, masked.maskBounds, masked.bounds);
    const std::optional<Asset> maskAsset = assetNamed("Raw mask");
    ASSERT_TRUE(maskAsset);
    const QImage storedMask = decodedAsset(*maskAsset), beforeMask = decodedQtPNG(drawn);
    ASSERT_EQ(storedMask.size(), beforeMask.size());
    ASSERT_EQ(storedMask.format(), beforeMask.format());
    // Grey masks take one byte a pixel, so the width alone is the length of a row.
    for (int y = 0; y < storedMask.height(); ++y)
        ASSERT_EQ(std::memcmp(storedMask.constScanLine(y), beforeMask.constScanLine(y),
                              std::size_t(storedMask.width())),
                  0)
            << "mask row " << y;
}

TEST_F(PhotoshopImportTest, MasksPlacementAndReportText) {
    // The longer side is capped at 4096 and the other follows: 2000 × 4096 / 10000 = 819.2, giving
    // 819. The smaller mask on the next line keeps its frame's size.
    EXPECT_EQ(PSDImporter::renderMask(std::nullopt, 255, {}, Rect{{0, 0}, {10000, 2000}})->size(), QSize(4096, 819));
    EXPECT_EQ(PSDImporter::renderMask(std::nullopt, 255, {}, Rect{{5, 5}, {300, 200}})->size(), QSize(300, 200));
    // A white mask over the right half of its layer; the rest takes the fill.
    QImage white(10, 20, QImage::Format_Grayscale8);
    white.fill(255);
    // The mask covers x from 110 to 120 of a layer that starts at 100. Pixel 2 is x = 102, outside
    // the mask, and takes the fill 0; pixel 17 is x = 117, inside. The check at row 1 makes sure
    // the white reaches up to the top edge without fading.
    const QImage drawn = *PSDImporter::renderMask(white, 0, Rect{{110, 0}, {10, 20}}, Rect{{100, 0}, {20, 20}});
    EXPECT_EQ(qGray(drawn.pixel(2, 10)), 0);
    EXPECT_EQ(qGray(drawn.pixel(17, 10)), 255);
    EXPECT_EQ(qGray(drawn.pixel(17, 1)), 255);

    // Too wide for the page: the scale is 1080 / 2000 = 0.54, which gives 1080 × 540, centred at y
    // = (1080 - 540) / 2 = 270.
    EXPECT_EQ(PSDImporter::placementRect(2000, 1000, 1080, 1080, std::nullopt), (Rect{{0, 270}, {1080, 540}}));
    // A document that fits keeps its size and is never enlarged here, only centred: (1080 - 500) /
    // 2 = 290.
    EXPECT_EQ(PSDImporter::placementRect(500, 400, 1080, 1080, std::nullopt), (Rect{{290, 340}, {500, 400}}));
    // A given point becomes the centre, 100 - 250 = -150, and the result is not pushed back onto
    // the page.
    EXPECT_EQ(PSDImporter::placementRect(500, 400, 1080, 1080, Point{100, 100}), (Rect{{-150, -100}, {500, 400}}));

    PSDImport report;
    report.layerCount = 1;
    report.leftOut = {"x"};
    // Parts whose count is zero are left out of the text.
    EXPECT_EQ(report.reportText(), "1 layers \u00B7 1 left out");
    // The report counts layers, three here, but names each font once.
    report.missingFonts = {{"A", "ArialMT"}, {"B", "ArialMT"}, {"C", "Zapfino"}};
    report.masksNotKept = {"M"};
    EXPECT_EQ(report.reportText(),
              "1 layers \u00B7 3 text as pixels (font missing: ArialMT, Zapfino) \u00B7 1 masks not kept \u00B7 1 left out");

    // Keys are four characters, padded with a space, as in "lum ". The three-letter "mul"
    // therefore matches nothing and falls back to normal, as any unknown key should instead of
    // failing the import.
    for (const auto& [key, mode] : std::vector<std::pair<const char*, BlendMode>>{
             {"dkCl", BlendMode::darken}, {"lgCl", BlendMode::lighten}, {"hMix", BlendMode::hardLight},
             {"pLit", BlendMode::hardLight}, {"fdiv", BlendMode::divide}, {"norm", BlendMode::normal},
             {"pass", BlendMode::normal}, {"mul", BlendMode::normal}, {"lum ", BlendMode::luminosity}}) {
        EXPECT_EQ(PSDImporter::blendMode(key), mode) << key;
    }
}

TEST_F(PhotoshopImportTest, OpeningMakesAProjectOrShowsTheError) {
    TestDocument poster;
    poster.width = 1080, poster.height = 1350;
    poster.layers = {pixelLayer("Photo", 10, 10, 3, 3, solid(9, {1, 2, 3, 255}))};
    // The call returns before the file is read; the project exists only once settle() has run the
    // queued work.
    app->openPhotoshopFile(writeFile(scratch / "poster.psd", build(poster)));
    settle();
    ProjectEditor* editor = app->getEditor();
    ASSERT_TRUE(editor);
    const Project& project = editor->getProject();
    // The name is the file's name without its extension.
    EXPECT_EQ(project.name, "poster");
    EXPECT_EQ(project.format.id, "psd");
    EXPECT_EQ(project.format.name, "1080 \u00D7 1350");
    EXPECT_EQ(project.format.symbol, "photo.stack");
    EXPECT_EQ(project.workspace, Workspace::design);
    // The page gets a fully transparent background, so nothing shows that the document itself does
    // not contain.
    EXPECT_EQ(project.designs[0].background, Fill::color(RGBA{0, 0, 0, 0}));
    EXPECT_EQ(project.designs[0].layers.size(), 1u);
    EXPECT_TRUE(editor->getShowsPro());
    EXPECT_EQ(editor->getProTab(), ProTab::layers);
    ASSERT_TRUE(app->getToast());
    EXPECT_EQ(app->getToast()->message, "Opened poster: 1 layers");

    PSDBytes cut = build(poster);
    // Ten bytes short at the end is enough to count as truncated. The error goes to the toast and
    // the open project stays as it was.
    cut.resize(cut.size() - 10);
    app->openPhotoshopFile(writeFile(scratch / "cut.psd", cut));
    settle();
    EXPECT_EQ(app->getToast()->message, PSDError(PSDError::truncated).errorDescription());
    EXPECT_EQ(app->getEditor()->getProject().name, "poster");

    // Opening a pipe for reading normally waits until someone writes to it, and nobody does here.
    // The importer has to turn it away instead of hanging.
    const auto fifo = scratch / "pipe.psd";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    app->openPhotoshopFile(fifo);
    settle();
    EXPECT_EQ(app->getToast()->style, Toast::Style::error);
}

TEST_F(PhotoshopImportTest, PlacingAddsOneGroupThatOneUndoRemoves) {
    app->createProject(CanvasFormat{"story", "Story", {1080, 1920}, "story", false});
    ProjectEditor* editor = app->getEditor();
    ASSERT_TRUE(editor);
    // A new project's page may have layers of its own, so the checks below count from here.
    const std::size_t before = editor->getCurrentDesign().layers.size();
    TestDocument big;
    big.width = 4000, big.height = 3000;
    TestLayer adjustment;
    adjustment.name = "Adjust";
    adjustment.blocks = {{"nvrt", {}}};
    // Two corners: the group fitted to its members covers the whole document.
    big.layers = {pixelLayer("A", 0, 0, 4, 3, solid(12, {5, 5, 5, 255})),
                  pixelLayer("B", 3996, 2997, 4, 3, solid(12, {5, 5, 5, 255})), adjustment};
    editor->importDroppedFiles({writeFile(scratch / "big.psd", build(big))}, std::nullopt);
    settle();
    const Design& page = editor->getCurrentDesign();
    // Three layers and the group around them. The group comes last, after its members.
    ASSERT_EQ(page.layers.size(), before + 4);
    const Layer& group = page.layers.back();
    EXPECT_EQ(group.name, "big");
    // The scale is 1080 / 4000 = 0.27, so the height is 3000 × 0.27 = 810 and y is (1920 - 810) /
    // 2 = 555. B ends at exactly 4000 × 3000, which stretches the group's fit to the full
    // document.
    EXPECT_EQ(group.frame, (Rect{{0, 555}, {1080, 810}}));
    EXPECT_EQ(editor->getSelection(), std::set<Uuid>{group.id});
    // Runs over the new members only. Writing i + 1 < size stops before the group without
    // subtracting from an unsigned size.
    for (std::size_t i = before; i + 1 < page.layers.size(); ++i) EXPECT_EQ(page.layers[i].parentID, group.id);
    EXPECT_EQ(page.layers[before + 2].frame, group.frame);  // the adjustment covers the placed document
    // The toast counts the document's layers, not the group made to hold them.
    EXPECT_EQ(app->getToast()->message, "Placed big: 3 layers");
    editor->undo();
    // One undo step has to take away the group and its members together.
    EXPECT_EQ(editor->getCurrentDesign().layers.size(), before);

    // A truncated file places nothing and says why.
    PSDBytes cut = build(big);
    cut.resize(cut.size() / 2);
    editor->importDroppedFiles({writeFile(scratch / "cut.psd", cut)}, std::nullopt);
    settle();
    EXPECT_EQ(editor->getCurrentDesign().layers.size(), before);
    EXPECT_EQ(app->getToast()->message, PSDError(PSDError::truncated).errorDescription());

    // The editor closed while the file was read: nothing is placed, nothing is said.
    editor->importDroppedFiles({scratch / "big.psd"}, std::nullopt);
    app->closeEditor();
    // Read after closing and before draining, so that only a toast raised by the late result can
    // differ. The empty string stands for no toast on both sides.
    const std::string toast = app->getToast() ? app->getToast()->message : "";
    settle();
    EXPECT_EQ(app->getToast() ? app->getToast()->message : "", toast);
}

// Files the layer reader does not take come in as their merged picture: 16-bit, CMYK and
// ZIP-compressed layers, as ImageMagick writes them.
TEST_F(PhotoshopImportTest, OtherFilesComeInAsPictures) {
    QImage picture(12, 8, QImage::Format_ARGB32);
    picture.fill(qRgba(200, 40, 10, 255));
    const auto png = scratch / "source.png";
    ASSERT_TRUE(picture.save(QString::fromStdString(png.string())));
    for (const auto& [name, options] : std::vector<std::pair<std::string, std::string>>{
             {"deep.psd", "-depth 16"}, {"cmyk.psd", "-colorspace CMYK -depth 8"}, {"zip.psd", "-depth 8 -compress Zip"}}) {
        const auto file = scratch / name;
        // The paths are quoted for the shell, but the options are not, so that it splits them into
        // separate arguments. The tool must be installed: the test fails without it.
        const std::string command = "convert-im6.q16 '" + png.string() + "' " + options + " '" + file.string() + "'";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;

        // Clears the toast of the previous round, so the error check below speaks of this file
        // alone.
        app->setToast(std::nullopt);
        app->openPhotoshopFile(file);
        settle();
        ProjectEditor* editor = app->getEditor();
        ASSERT_TRUE(editor) << name;
        EXPECT_FALSE(app->getToast() && app->getToast()->style == Toast::Style::error) << name;
        const Design& page = editor->getCurrentDesign();
        ASSERT_EQ(page.layers.size(), 1u) << name;
        EXPECT_TRUE(page.layers[0].content.is<LayerContent::Image>()) << name;
        EXPECT_EQ(page.size, (Size{12, 8})) << name;

        // Dropped on a page: the picture is placed.
        const std::size_t before = page.layers.size();
        editor->importDroppedFiles({file}, std::nullopt);
        settle();
        ASSERT_EQ(editor->getCurrentDesign().layers.size(), before + 1) << name;
        EXPECT_TRUE(editor->getCurrentDesign().layers.back().content.is<LayerContent::Image>()) << name;
    }
}

// Text in an installed face comes in as live text; in a missing one as its pixels, the font
// named once in the report however many layers use it.
TEST_F(PhotoshopImportTest, TypeLayersLiveOrAsPixels) {
    TestDocument d;
    d.width = 400, d.height = 300;
    const auto typeLayer = [](std::string name, std::string font) {
        // Each type layer has pixels as well, which is what the importer falls back on when the
        // font is not installed.
        TestLayer layer = pixelLayer(std::move(name), 100, 180, 4, 4, solid(16, {0, 0, 0, 255}));
        TestText text;
        text.text = "Sale";
        text.font = std::move(font);
        // The colour values are ordered alpha, red, green, blue, so [ 1 1 0 0 ] is opaque red,
        // RGBA{1, 0, 0, 1} on import.
        text.runStyle = "/FontSize 24.0 /FillColor << /Type 1 /Values [ 1 1 0 0 ] >>";
        layer.blocks = {{"TySh", typeToolBlock(text)}};
        return layer;
    };
    d.layers = {typeLayer("Live", "DejaVuSans-Bold"), typeLayer("Arial 1", "ArialMT"), typeLayer("Arial 2", "ArialMT")};
    const PSDImport imported = run(PSDImporter::importLayers(writeFile(scratch / "type.psd", build(d)), app->getLibrary(), std::nullopt));
    ASSERT_EQ(imported.layers.size(), 3u);
    const Layer& live = imported.layers[0];
    const TextContent* text = live.content.get<LayerContent::Text>();
    ASSERT_TRUE(text);
    EXPECT_EQ(text->text, "Sale");
    // The file names the face by its PostScript name, DejaVuSans-Bold; the import splits that into
    // a family and a weight. The face has to be installed where the test runs.
    EXPECT_EQ(text->style.fontName, "DejaVu Sans");
    EXPECT_EQ(text->style.weight, FontWeight::bold);
    EXPECT_EQ(text->style.size, 24);
    EXPECT_EQ(text->style.fill, Fill::color(RGBA{1, 0, 0, 1}));
    EXPECT_TRUE(imported.layers[1].content.is<LayerContent::Image>());
    // One entry for each layer, although both name the same font; only the report text merges
    // them.
    EXPECT_EQ(imported.missingFonts.size(), 2u);
    // Text lacking its font is counted apart from other rasterized layers, so no layer is reported
    // twice.
    EXPECT_TRUE(imported.rasterized.empty());
    EXPECT_EQ(imported.reportText(), "3 layers \u00B7 2 text as pixels (font missing: ArialMT)");
}

// A file GIMP's batch mode writes once per run: a group at 80 % holding a masked layer and a
// layer at 60 %, a layer at 70 % and a hidden one. (GIMP's batch mode leaves layers in other
// blend modes out of the merged picture it stores, so all are normal.)
const std::filesystem::path& gimpFile() {
    // A local static runs its initialiser on the first call only, so the tests that use the file
    // share one GIMP run, whichever comes first. The process number in the folder's name keeps
    // test processes running at the same time apart.
    static const std::filesystem::path file = [] {
        const auto folder = std::filesystem::temp_directory_path() / ("psd-gimp-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        const auto out = folder / "gimp.psd";
        const auto script = folder / "write.scm";
        // The temporary stream is closed at the end of this statement, so the script is complete
        // on disk before GIMP reads it.
        std::ofstream(script) << R"((define (filled img parent name w h x y colour opacity mode)
  (let ((layer (car (gimp-layer-new img w h RGBA-IMAGE name opacity mode))))
    (gimp-image-insert-layer img layer parent -1)
    (gimp-layer-set-offsets layer x y)
    (gimp-context-set-foreground colour)
    (gimp-drawable-fill layer FILL-FOREGROUND)
    layer))
(let* ((img (car (gimp-image-new 40 30 RGB)))
       (bg (filled img 0 "Backdrop" 40 30 0 0 '(30 60 90) 100 LAYER-MODE-NORMAL-LEGACY))
       (group (car (gimp-layer-group-new img))))
  (gimp-item-set-name group "Group")
  (gimp-image-insert-layer img group 0 -1)
  (gimp-layer-set-opacity group 80)
  (let* ((inner (filled img group "Inner" 20 10 5 6 '(200 100 50) 100 LAYER-MODE-NORMAL-LEGACY))
         (mask (car (gimp-layer-create-mask inner ADD-MASK-WHITE))))
    (gimp-layer-add-mask inner mask)
    (gimp-context-set-background '(0 0 0))
    (gimp-image-select-rectangle img CHANNEL-OP-REPLACE 5 6 10 10)
    (gimp-drawable-edit-fill mask FILL-BACKGROUND)
    (gimp-selection-none img))
  (filled img group "Upper" 12 12 20 4 '(250 200 100) 60 LAYER-MODE-NORMAL-LEGACY)
  (filled img 0 "Top" 10 10 26 18 '(40 160 60) 70 LAYER-MODE-NORMAL-LEGACY)
  (let ((hidden (filled img 0 "Hidden" 8 8 0 0 '(255 0 0) 100 LAYER-MODE-NORMAL-LEGACY)))
    (gimp-item-set-visible hidden FALSE))
  (file-psd-save RUN-NONINTERACTIVE img bg ")" << out.string() << R"(" ")" << out.string() << R"(" 1 0))
(gimp-quit 0)
)";
        // Runs without interface, data or fonts and takes the script from standard input. The
        // script's own quit command ends the process.
        const std::string command = "gimp-console -i -d -f -b - < '" + script.string() + "' > /dev/null 2>&1";
        // EXPECT and not ASSERT: a fatal assertion returns without a value, which a lambda
        // returning a path does not allow.
        EXPECT_EQ(std::system(command.c_str()), 0);
        return out;
    }();
    return file;
}

TEST_F(PhotoshopImportTest, GimpFilesKeepGroupsMasksAndHiddenLayers) {
    const PSDImport imported = run(PSDImporter::importLayers(gimpFile(), app->getLibrary(), std::nullopt));
    std::map<std::string, const Layer*> byName;
    for (const Layer& l : imported.layers) byName[l.name] = &l;
    ASSERT_TRUE(byName.contains("Group") && byName.contains("Inner") && byName.contains("Hidden"));
    EXPECT_TRUE(byName.at("Group")->isGroupLayer());
    EXPECT_EQ(byName.at("Inner")->parentID, byName.at("Group")->id);
    // The file stores opacity as a byte: 60 % of 255 is 153.
    EXPECT_EQ(byName.at("Upper")->opacity, 153 / 255.0);
    ASSERT_TRUE(byName.at("Inner")->mask);
    const auto mask = assetNamed("Inner mask");
    ASSERT_TRUE(mask);
    // The asset's pixels count from the layer's corner at (5, 6), not from the canvas. The black
    // square of 10 × 10 starts at that corner and so covers 0 to 9 both ways; (15, 8) is to the
    // right of it.
    const QImage drawn(QString::fromStdString(MediaLibrary::makeAssetURL(*mask)->string()));
    EXPECT_EQ(qGray(drawn.pixel(2, 2)), 0);     // inside the filled square
    EXPECT_EQ(qGray(drawn.pixel(15, 8)), 255);  // outside it
    // A hidden layer is imported and switched off, not dropped.
    EXPECT_FALSE(byName.at("Hidden")->isVisible);
    EXPECT_TRUE(byName.at("Backdrop")->isVisible);
}

// The opened file drawn by the page renderer looks like the merged picture the file keeps, as
// Pillow reads it: group opacity, blend modes, layer opacity, a mask and a hidden layer.
TEST_F(PhotoshopImportTest, OpenedFilesLookLikeTheirMergedPicture) {
    const auto merged = scratch / "merged.png";
    const char* source = std::getenv("PELMORA_SOURCE_DIR");
    // Falls back to the working directory when the variable is not set, so the test then has to be
    // started from the source root.
    const auto reader = std::filesystem::path(source ? source : ".") / "tests" / "psd" / "fixtures" / "merged_picture.py";
    const std::string command =
        "/usr/bin/python3 '" + reader.string() + "' '" + gimpFile().string() + "' '" + merged.string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    app->openPhotoshopFile(gimpFile());
    settle();
    ProjectEditor* editor = app->getEditor();
    ASSERT_TRUE(editor);
    // Scale 1 gives one pixel for each document pixel, which the size check and the comparison
    // below need.
    const std::optional<QImage> drawn = editor->renderCurrentPage(std::nullopt, 1);
    ASSERT_TRUE(drawn);
    // Both sides are compared premultiplied, where a fully transparent pixel has no colour, so
    // leftover colour that nobody can see does not count as a difference.
    const QImage expected = QImage(QString::fromStdString(merged.string())).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QImage ours = drawn->convertToFormat(QImage::Format_ARGB32_Premultiplied);
    ASSERT_EQ(ours.size(), expected.size());
    double squares = 0;
    for (int y = 0; y < ours.height(); ++y) {
        for (int x = 0; x < ours.width(); ++x) {
            const QRgb a = ours.pixel(x, y), b = expected.pixel(x, y);
            for (const int d : {qRed(a) - qRed(b), qGreen(a) - qGreen(b), qBlue(a) - qBlue(b), qAlpha(a) - qAlpha(b)}) {
                squares += double(d) * d;
            }
        }
    }
    // The mean is over four channels a pixel, alpha included.
    const double mse = squares / (4.0 * ours.width() * ours.height());
    // Identical pictures would divide by zero, so they get a fixed high value instead.
    const double psnr = mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
    // 35 dB allows a mean square error of about 20.6, or roughly 4.5 levels of 255 a channel: room
    // for rounding in blending, but not for a layer drawn wrongly over a large area.
    EXPECT_GE(psnr, 35);
}

}  // namespace
}  // namespace pelmora::testing
