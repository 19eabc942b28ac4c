// Pages written as Photoshop files and read back by outside readers (Debian's psd-tools,
// ImageMagick, GIMP's batch mode) and by our own reader and importer.

#include <cstdlib>
#include <fstream>
#include <iterator>

#include <QBuffer>
#include <QImage>
#include <nlohmann/json.hpp>

#include "appmodel/AppModelFixture.h"
#include "appmodel/PSDImporter.h"
#include "platform/imaging/PhotoshopComposite.h"
#include "psd/PSDReader.h"
#include "psd/PSDStyles.h"
#include "psd/PSDWriter.h"
#include "render/RenderScope.h"

namespace pelmora::testing {
namespace {

namespace fs = std::filesystem;

// The root for the reader scripts: the environment variable if it is set, otherwise the current
// folder, which then has to be the source tree.
fs::path source() {
    const char* dir = std::getenv("PELMORA_SOURCE_DIR");
    return fs::path(dir ? dir : ".");
}

// A 64-bit FNV-1a hash: each byte is xored in before the multiplication, which wraps around by
// design. The text is 16 hex digits padded with zeros, because it is compared as text with the
// hash the Python script reports; the 17th char is the terminator.
std::string fnv(const std::uint8_t* data, std::size_t n) {
    std::uint64_t h = 0xCBF29CE484222325ULL;
    for (std::size_t i = 0; i < n; ++i) h = (h ^ data[i]) * 0x100000001B3ULL;
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(h));
    return text;
}

// Our layer rendering un-premultiplied as the file stores it.
std::string pixelHash(const PSDWriter::LayerPixels& p) {
    PSDBytes rgba = p.rgba;
    for (std::size_t i = 0; i < rgba.size(); i += 4) {
        const unsigned a = rgba[i + 3];
        // Undoes the premultiplication, rounding to the nearest value: a colour of 64 at alpha 128
        // gives (64 * 255 + 64) / 128 = 128. Alpha 0 gives 0 and avoids a division by zero, and
        // the limit of 255 catches a colour above its alpha, as 130 at 128 would give 259.
        for (int c = 0; c < 3; ++c)
            rgba[i + c] = a == 0 ? 0 : static_cast<std::uint8_t>(std::min(255u, (rgba[i + c] * 255u + a / 2) / a));
    }
    return fnv(rgba.data(), rgba.size());
}

// Returns what the command prints. A non-zero exit status fails the test but still returns the
// output, and the pipe is read to its end before it is closed, so that the command can finish
// writing.
std::string run(const std::string& command) {
    std::string out;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return out;
    char buffer[4096];
    while (const std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
    EXPECT_EQ(::pclose(pipe), 0) << command;
    return out;
}

// Helpers to build a page, write it as a Photoshop file and wait for the importer's task.
class PhotoshopExportTest : public AppModelTest {
protected:
    template <class T>
    T await(Task<T> task) {
        std::optional<TaskResult<T>> outcome;
        // The callback stores into a local variable by reference. That holds because await() does
        // not return before the outcome is there.
        startTask(std::move(task), std::function<void(TaskResult<T>)>([&](TaskResult<T> r) { outcome = std::move(r); }));
        while (!outcome) drainBackgroundWork();
        return outcome->get();
    }

    // A 60 × 40 mask whose columns 0 to 29 are black and 30 to 59 white, stored in the library as
    // a PNG. If storing fails, the expectation reports it and a random id lets the caller go on.
    Uuid maskAsset() {
        QImage mask(60, 40, QImage::Format_Grayscale8);
        mask.fill(255);
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 30; ++x) mask.setPixel(x, y, qRgb(0, 0, 0));
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        mask.save(&buffer, "png");
        const auto asset = app->getLibrary().addData(png.toStdString(), AssetKind::image, "Mask", "png",
                                                     AssetOrigin{AssetOrigin::Imported{}}, {});
        EXPECT_TRUE(asset);
        return asset ? asset->id : Uuid::random();
    }

    // One page with a group, a mask, blend modes, opacities, clipping, adjustments, effects,
    // live type and a hidden layer.
    Design richPage() {
        // The names have to stay unique, since the test finds layers by name, and the order
        // matters too: Styled is looked up as design.layers[5].
        Design design;
        design.size = {240, 160};
        design.background = Fill::color({1, 1, 1, 1});
        const auto add = [&design](Layer layer) {
            design.layers.push_back(layer);
            return layer;
        };
        Layer group;
        group.name = "Group";
        group.content = LayerContent::group(GroupContent{false, false});
        group.frame = Rect{{0, 0}, {240, 160}};
        group.blend = BlendMode::multiply;
        group.opacity = 0.8;
        group.mask = LayerMask{maskAsset(), false, 0, true};
        group = add(group);
        Layer red;
        red.name = "Red";
        red.frame = Rect{{20, 20}, {100, 60}};
        red.content = LayerContent::color(Fill::color({0.9, 0.1, 0.1, 1}));
        // Red and Clipped belong to the group through its id, not through their place in the list.
        red.parentID = group.id;
        red.opacity = 0.6;
        red = add(red);
        Layer clip;
        clip.name = "Clipped";
        // Overlaps Red from (60, 40) to (120, 80) and reaches beyond it, so the clipping has
        // something to cut off.
        clip.frame = Rect{{60, 40}, {100, 60}};
        clip.content = LayerContent::color(Fill::color({0.1, 0.2, 0.9, 1}));
        clip.parentID = group.id;
        clip.clipped = true;
        clip.blend = BlendMode::screen;
        add(clip);
        Layer levels;
        levels.name = "Levels";
        levels.content = LayerContent::adjustment(AdjustmentLayerContent::makeDefault(AdjustmentKind::levels));
        // The content is assigned first and then changed in place, so everything but gamma keeps
        // its default.
        levels.content.getMutable<LayerContent::Adjustment>()->adjustments.levels.gamma = 1.4;
        add(levels);
        Layer bright;
        bright.name = "Brightness";
        auto content = AdjustmentLayerContent::makeDefault(AdjustmentKind::brightnessContrast);
        content.adjustments.brightness = 0.2;
        content.adjustments.contrast = 0.3;
        bright.content = LayerContent::adjustment(content);
        add(bright);
        Layer styled;
        styled.name = "Styled";
        styled.frame = Rect{{140, 90}, {60, 40}};
        styled.content = LayerContent::color(Fill::color({0.2, 0.7, 0.3, 1}));
        // The offset of (3, 3) and the size of 4 come back from the file below as an angle, a
        // distance and a size.
        styled.effects.shadow = ShadowEffect{RGBA{0, 0, 0, 0.5}, 4, 3, 3};
        styled.effects.outline = OutlineEffect{RGBA{0, 0, 0, 1}, 2, StrokePosition::inside};
        styled.effects.gradientOverlay = GradientOverlayEffect::makeDefault();
        styled.effects.gradientOverlay->opacity = 0.5;
        add(styled);
        Layer title;
        title.name = "Title";
        title.frame = Rect{{10, 100}, {220, 50}};
        TextStyle style;
        style.fontName = "DejaVu Sans";
        style.weight = FontWeight::bold;
        style.size = 28;
        style.alignment = TextAlign::center;
        style.fill = Fill::color({0.1, 0.1, 0.1, 1});
        title.content = LayerContent::text({"Hello", style});
        add(title);
        Layer hidden;
        hidden.name = "Hidden";
        hidden.frame = Rect{{0, 0}, {30, 30}};
        hidden.content = LayerContent::color(Fill::color({1, 1, 0, 1}));
        hidden.isVisible = false;
        add(hidden);
        return design;
    }

    // Writes the page at scale 1 and returns the path. The temporary stream closes at the end of
    // its statement, so an outside program started next sees the whole file. Each call writes the
    // same name in the scratch folder.
    fs::path writePage(const Design& design) {
        const PSDWriter::Output out = PSDWriter::write(design, RenderScope{}, 1);
        const fs::path file = scratch / "page.psd";
        std::ofstream(file, std::ios::binary)
            .write(reinterpret_cast<const char*>(out.bytes.data()), static_cast<std::streamsize>(out.bytes.size()));
        return file;
    }
};

TEST(PhotoshopExport, BlendKeysBothWays) {
    // The loop relies on luminosity being the last mode and on the values running from 0 without
    // gaps. A mode added after it would go unchecked until this limit is moved.
    for (int i = 0; i <= static_cast<int>(BlendMode::luminosity); ++i) {
        const auto mode = static_cast<BlendMode>(i);
        // Getting each mode back from its own key also shows that no two modes share a key.
        EXPECT_EQ(PSDImporter::blendMode(PSDWriter::blendKey(mode)), mode) << PSDWriter::blendKey(mode);
    }
}

// One file goes through five readers in turn: psd-tools, ag-psd, ImageMagick, GIMP and our
// importer. Each checks what it can see, and the expected values come from richPage().
TEST_F(PhotoshopExportTest, OutsideReadersAndOurImporterReadTheRichPage) {
    const Design design = richPage();
    const fs::path file = writePage(design);

    // psd-tools: tree, kinds, blend modes, opacities, masks, pixels, text and effects.
    const nlohmann::json psd = nlohmann::json::parse(
        run("/usr/bin/python3 '" + (source() / "tests/psd/fixtures/psd_tools_read.py").string() + "' '" +
            file.string() + "'"));
    std::map<std::string, nlohmann::json> byName;
    for (const auto& layer : psd["layers"]) byName[layer["name"].get<std::string>()] = layer;
    // richPage() has eight layers, and the ninth is not one of design.layers. The adjustment test
    // below, whose background is clear, gets exactly its own layers.
    EXPECT_EQ(byName.size(), 9u);
    EXPECT_EQ(byName.at("Group")["kind"], "group");
    EXPECT_EQ(byName.at("Group")["blend"], "MULTIPLY");
    // Opacity is stored as a byte: 0.8 * 255 = 204 here, and 0.6 * 255 = 153 for Red.
    EXPECT_EQ(byName.at("Group")["opacity"], 204);
    EXPECT_EQ(byName.at("Group")["has_mask"], true);
    EXPECT_EQ(byName.at("Red")["parent"], "Group");
    EXPECT_EQ(byName.at("Red")["opacity"], 153);
    EXPECT_EQ(byName.at("Clipped")["clipping"], true);
    EXPECT_EQ(byName.at("Clipped")["blend"], "SCREEN");
    EXPECT_EQ(byName.at("Levels")["kind"], "levels");
    EXPECT_EQ(byName.at("Brightness")["kind"], "brightnesscontrast");
    // The two scales differ: brightness 0.2 becomes 30, a factor of 150, while contrast 0.3
    // becomes 30 by a factor of 100.
    EXPECT_EQ(byName.at("Brightness")["values"]["brightness"], 30);
    EXPECT_EQ(byName.at("Brightness")["values"]["contrast"], 30);
    EXPECT_EQ(byName.at("Hidden")["visible"], false);
    EXPECT_EQ(byName.at("Title")["kind"], "type");
    EXPECT_EQ(byName.at("Title")["text"], "Hello");
    EXPECT_EQ(byName.at("Title")["font"], "DejaVuSans-Bold");
    EXPECT_EQ(byName.at("Title")["font_size"], 28.0);
    // Centred text reads as the number 2 here and as the word \"center\" in ag-psd's output below.
    EXPECT_EQ(byName.at("Title")["justification"], 2);
    std::set<std::string> effects;
    for (const auto& e : byName.at("Styled")["effects"]) effects.insert(e["name"].get<std::string>());
    EXPECT_EQ(effects, (std::set<std::string>{"DropShadow", "GradientOverlay", "Stroke"}));
    for (const auto& e : byName.at("Styled")["effects"]) {
        if (e["name"] == "DropShadow") {
            EXPECT_NEAR(e["angle"].get<double>(), 135, 1e-9);  // offset (3, 3): down and right
            // The length of the offset (3, 3), about 4.24.
            EXPECT_NEAR(e["distance"].get<double>(), std::hypot(3, 3), 1e-9);
            EXPECT_NEAR(e["size"].get<double>(), 4, 1e-9);
        } else if (e["name"] == "Stroke") {
            EXPECT_NEAR(e["size"].get<double>(), 2, 1e-9);
        } else {
            // What is left after the other two names is the gradient overlay. The file holds its
            // angle with the sign turned, brought into a signed range by the writer's own helper.
            EXPECT_NEAR(e["angle"].get<double>(),
                        PSDStyles::signedAngle(-design.layers[5].effects.gradientOverlay->angle), 1e-9);
            EXPECT_NEAR(e["opacity"].get<double>(), 50, 1e-9);
        }
    }
    // ag-psd reads the text, font, size and justification, and the effects' kinds.
    const nlohmann::json ag = nlohmann::json::parse(
        run("node '" + (source() / "tests/psd/agpsd/read_text.mjs").string() + "' '" + file.string() + "'"));
    std::map<std::string, nlohmann::json> agByName;
    for (const auto& layer : ag["layers"]) agByName[layer["name"].get<std::string>()] = layer;
    EXPECT_EQ(agByName.at("Title")["text"], "Hello");
    EXPECT_EQ(agByName.at("Title")["font"], "DejaVuSans-Bold");
    EXPECT_EQ(agByName.at("Title")["fontSize"], 28);
    EXPECT_EQ(agByName.at("Title")["justification"], "center");
    EXPECT_EQ(agByName.at("Styled")["effects"],
              (std::vector<std::string>{"dropShadow", "gradientOverlay", "stroke"}));
    // Only layers with pixels of their own are compared; the group and the adjustment layers are
    // left out.
    for (const char* name : {"Red", "Clipped", "Styled", "Title", "Hidden"}) {
        const Layer& layer = *std::find_if(design.layers.begin(), design.layers.end(),
                                           [&](const Layer& l) { return l.name == name; });
        Layer drawn = layer;
        // The file keeps effects as live settings beside the layer's pixels, so our drawing has to
        // leave them out as well or the hashes would differ for Styled.
        if (drawn.effects.hasAnyEffect()) drawn.effects = Effects{};
        const PSDWriter::LayerPixels ours = PSDWriter::renderLayerPixels(drawn, design, RenderScope{}, 1);
        EXPECT_EQ(byName.at(name)["pixels"], pixelHash(ours)) << name;
        // The box is left, top, right and bottom, so the width and height are added to the corner.
        EXPECT_EQ(byName.at(name)["bbox"], (std::vector<std::int64_t>{ours.left, ours.top, ours.left + ours.width,
                                                                         ours.top + ours.height}))
            << name;
    }

    // ImageMagick's reading of the merged picture matches ours within one level.
    std::ifstream in(file, std::ios::binary);
    const PSDBytes bytes(std::istreambuf_iterator<char>(in), {});
    // Three bytes per pixel without alpha, the same layout as the raw output asked of ImageMagick
    // below.
    const QImage composite = decodePhotoshopComposite(bytes).convertToFormat(QImage::Format_RGB888);
    // The index [0] picks the merged picture of the file; the layers follow it as further images.
    const std::string magick = run("convert-im6.q16 '" + file.string() + "[0]' -depth 8 rgb:-");
    // 240 * 160 * 3 = 115200 bytes. This has to be an ASSERT, because the loop indexes the output
    // without further checks.
    ASSERT_EQ(magick.size(), std::size_t(240 * 160 * 3));
    int worst = 0;
    // x counts bytes, not pixels. ImageMagick's rows follow each other without gaps at 720 bytes
    // each, while our picture is read through its scan lines, as QImage may pad its rows.
    for (int y = 0; y < 160; ++y)
        for (int x = 0; x < 240 * 3; ++x)
            worst = std::max(worst, std::abs(int(composite.constScanLine(y)[x]) - int(std::uint8_t(magick[y * 720 + x]))));
    EXPECT_LE(worst, 1);

    // GIMP loads the file with the same layer names (it saves what it loaded; we read that back).
    // GIMP 2.10 has no adjustment layers (it drops them on load) and puts a clipped layer and its
    // base into a group of its own; the rest comes through by name.
    const fs::path again = scratch / "gimp.psd";
    // GIMP's procedures return lists, hence each car. The non-interactive mode keeps load and save
    // from asking questions, and the inner double quotes belong to the Scheme strings within the
    // shell's single quotes.
    const std::string script = "(let ((image (car (gimp-file-load RUN-NONINTERACTIVE \"" + file.string() + "\" \"" +
                               file.string() + "\")))) (file-psd-save RUN-NONINTERACTIVE image (car "
                               "(gimp-image-get-active-drawable image)) \"" +
                               again.string() + "\" \"" + again.string() + "\" 0 0))";
    // GIMP's own output is thrown away, so the exit status and the saved file are the evidence.
    // The second command is needed to end GIMP after the script.
    EXPECT_EQ(std::system(("gimp-console -i -d -f -b '" + script + "' -b '(gimp-quit 0)' > /dev/null 2>&1").c_str()), 0);
    std::ifstream gimpIn(again, std::ios::binary);
    const PSDDocument gimp = PSDReader::parse(PSDBytes(std::istreambuf_iterator<char>(gimpIn), {}));
    // Multisets ignore the order but count repeated names. Both files go through the same reader,
    // so whatever records it yields besides plain layers are treated alike on both sides.
    std::multiset<std::string> gimpNames, ourNames;
    for (const PSDRecord& r : gimp.layers)
        if (r.name != "Group added by GIMP") gimpNames.insert(r.name);
    for (const PSDRecord& r : PSDReader::parse(bytes).layers)
        if (r.kind != PSDKind::adjustment) ourNames.insert(r.name);
    EXPECT_EQ(gimpNames, ourNames);

    // Our importer brings the page back with live text and effects.
    const PSDImport imported = await(PSDImporter::importLayers(file, app->getLibrary(), std::nullopt));
    // The map points into imported.layers, so that list must not change while the map is in use.
    std::map<std::string, const Layer*> layers;
    for (const Layer& l : imported.layers) layers[l.name] = &l;
    // Checked before the lookups, so that a lost layer fails here and not as an exception from
    // at().
    ASSERT_TRUE(layers.contains("Title") && layers.contains("Styled") && layers.contains("Group"));
    EXPECT_TRUE(layers.at("Title")->isTextLayer());
    EXPECT_EQ(layers.at("Title")->content.get<LayerContent::Text>()->text, "Hello");
    EXPECT_TRUE(layers.at("Styled")->effects.shadow);
    EXPECT_TRUE(layers.at("Styled")->effects.outline);
    EXPECT_TRUE(layers.at("Styled")->effects.gradientOverlay);
    // The parent is compared with the id of the imported group, so the link has to hold within the
    // import itself.
    EXPECT_EQ(layers.at("Clipped")->parentID, layers.at("Group")->id);
    EXPECT_TRUE(layers.at("Group")->mask);
    EXPECT_TRUE(layers.at("Levels")->isAdjustmentLayer());
    EXPECT_TRUE(imported.leftOut.empty());
}

// Puts one layer of each listed kind on a single page, so one run of the Python reader covers them
// all.
TEST_F(PhotoshopExportTest, PsdToolsReadsEveryAdjustmentKind) {
    struct Case {
        AdjustmentKind kind;
        const char* name;  // psd-tools' kind
        // Applied to the kind's default content, so a row names only the settings it wants to
        // test.
        std::function<void(AdjustmentLayerContent&)> change;
        // An empty object means that only the kind is checked.
        nlohmann::json values;  // psd-tools' values that must match
    };
    // The numbers show the scales of the file: brightness -0.5 becomes -75, contrast 0.4 becomes
    // 40, vibrance 0.3 becomes 30, density 0.6 becomes 60 and a threshold of 0.25 becomes level
    // 64. Exposure is kept as it is.
    const Case cases[] = {
        {AdjustmentKind::brightnessContrast, "brightnesscontrast",
         [](auto& c) { c.adjustments.brightness = -0.5, c.adjustments.contrast = 0.4; },
         {{"brightness", -75}, {"contrast", 40}}},
        {AdjustmentKind::levels, "levels", [](auto&) {}, nlohmann::json::object()},
        {AdjustmentKind::curves, "curves", [](auto&) {}, nlohmann::json::object()},
        {AdjustmentKind::exposure, "exposure", [](auto& c) { c.adjustments.exposure = 1.5; },
         {{"exposure", 1.5}, {"offset", 0.0}, {"gamma", 1.0}}},
        {AdjustmentKind::vibrance, "vibrance", [](auto& c) { c.adjustments.vibrance = 0.3; },
         {{"vibrance", 30}, {"saturation", 0}}},
        {AdjustmentKind::hueSaturation, "huesaturation", [](auto&) {}, nlohmann::json::object()},
        {AdjustmentKind::colorBalance, "colorbalance", [](auto&) {}, nlohmann::json::object()},
        {AdjustmentKind::blackWhite, "blackandwhite", [](auto&) {}, nlohmann::json::object()},
        {AdjustmentKind::photoFilter, "photofilter", [](auto& c) { c.photoFilter.density = 0.6; },
         {{"density", 60}}},
        {AdjustmentKind::channelMixer, "channelmixer", [](auto& c) { c.channelMixer.monochrome = true; },
         nlohmann::json::object()},
        {AdjustmentKind::selectiveColor, "selectivecolor", [](auto&) {}, nlohmann::json::object()},
        {AdjustmentKind::invert, "invert", [](auto&) {}, nlohmann::json::object()},
        {AdjustmentKind::posterize, "posterize", [](auto& c) { c.posterizeLevels = 6; }, {{"posterize", 6}}},
        {AdjustmentKind::threshold, "threshold", [](auto& c) { c.threshold = 0.25; }, {{"threshold", 64}}},
        {AdjustmentKind::gradientMap, "gradientmap", [](auto&) {}, nlohmann::json::object()},
    };
    Design design;
    design.size = {8, 8};
    // Fully clear, and the reader then reports just the layers of the table, which the count and
    // the indices below depend on.
    design.background = Fill::color({0, 0, 0, 0});
    for (const Case& c : cases) {
        AdjustmentLayerContent content = AdjustmentLayerContent::makeDefault(c.kind);
        c.change(content);
        Layer layer;
        layer.name = c.name;
        layer.content = LayerContent::adjustment(content);
        design.layers.push_back(layer);
    }
    const fs::path file = writePage(design);
    const nlohmann::json psd = nlohmann::json::parse(
        run("/usr/bin/python3 '" + (source() / "tests/psd/fixtures/psd_tools_read.py").string() + "' '" +
            file.string() + "'"));
    // The loop pairs layers and rows by index, so a different count has to stop the test here.
    ASSERT_EQ(psd["layers"].size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const nlohmann::json& layer = psd["layers"][i];
        EXPECT_EQ(layer["kind"], cases[i].name);
        // A missing key yields a null value, which fails the comparison with the name and key
        // printed instead of throwing.
        for (const auto& [key, value] : cases[i].values.items())
            EXPECT_EQ(layer["values"].value(key, nlohmann::json()), value) << cases[i].name << " " << key;
    }
}

TEST_F(PhotoshopExportTest, MasksAreStretchedFeatheredAndInverted) {
    // The mask picture: its left half black, drawn over the whole 60 × 40 canvas.
    Design design;
    // The same size as the mask picture, so its edge stays at x = 30.
    design.size = {60, 40};
    design.background = Fill::color({0, 0, 0, 0});
    Layer group;
    group.name = "Feathered";
    group.content = LayerContent::group(GroupContent{});
    // Inverted, feathered by 3 and switched off. The mask's picture has to be written even so,
    // since the checks below read it from a disabled mask.
    group.mask = LayerMask{maskAsset(), true, 3, false};
    design.layers.push_back(group);
    Layer sharp = group;
    // The copy brings the first group's id along, and two layers of one page must not share an id.
    sharp.id = Uuid::random();
    sharp.name = "Sharp";
    // The same picture as it is: not inverted, no feather, switched on.
    sharp.mask = LayerMask{group.mask->assetID, false, 0, true};
    design.layers.push_back(sharp);
    std::ifstream in(writePage(design), std::ios::binary);
    const PSDDocument document = PSDReader::parse(PSDBytes(std::istreambuf_iterator<char>(in), {}));
    ASSERT_EQ(document.layers.size(), 2u);
    const PSDRecord& feathered = document.layers[0];
    const PSDRecord& plain = document.layers[1];
    // Both masks must be there before their pixels are read through the pointers.
    ASSERT_TRUE(feathered.mask && plain.mask);
    EXPECT_FALSE(feathered.maskEnabled);
    EXPECT_TRUE(plain.maskEnabled);
    EXPECT_EQ(feathered.maskBounds, (Rect{{0, 0}, {60, 40}}));
    // Sharp: black left, white right. Feathered and inverted: white left, black right, a ramp
    // across the edge.
    EXPECT_EQ(qGray(plain.mask->pixel(5, 20)), 0);
    EXPECT_EQ(qGray(plain.mask->pixel(55, 20)), 255);
    EXPECT_EQ(qGray(feathered.mask->pixel(5, 20)), 255);
    EXPECT_EQ(qGray(feathered.mask->pixel(55, 20)), 0);
    // Column 30 lies right at the edge, where a hard mask would give 0 or 255. A grey well between
    // them shows that the feather was drawn into the stored mask.
    const int edge = qGray(feathered.mask->pixel(30, 20));
    EXPECT_GT(edge, 30);
    EXPECT_LT(edge, 225);
}

}  // namespace
}  // namespace pelmora::testing
