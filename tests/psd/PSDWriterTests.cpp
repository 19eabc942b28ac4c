// Pages written as Photoshop documents and read back by our reader: the file layout, the tree
// walk, each layer kind's record, type layers as live text, and the mended limits.

#include <gtest/gtest.h>

#include <set>

#include <QGuiApplication>

#include "psd/PSDReader.h"
#include "psd/PSDStyles.h"
#include "psd/PSDText.h"
#include "psd/PSDWriter.h"
#include "render/RenderScope.h"

namespace pelmora {
namespace {

using PSDWriter::Output;

// Builds small designs, writes them as Photoshop documents and checks the bytes from two sides.
// walk steps through the file with the reader's own cursor and record functions, so sizes, order
// and padding are seen as stored; PSDReader::parse gives the finished tree, where group dividers
// are gone and text is live. Text tests go on to compare the ink of the text read back with the
// ink on the page, and ask the type tool encoder directly where it must decline.
Layer colorLayer(std::string name, Rect frame, RGBA color = {1, 0, 0, 1}) {
    Layer layer;
    layer.name = std::move(name);
    layer.frame = frame;
    layer.content = LayerContent{LayerContent::Color{Fill::color(color)}};
    return layer;
}

// The tests below give GroupContent as pass-through first and collapsed second.
Layer groupLayer(std::string name, GroupContent group = {}) {
    Layer layer;
    layer.name = std::move(name);
    layer.frame = Rect{{0, 0}, {10, 10}};
    layer.content = LayerContent::group(group);
    return layer;
}

// The background is clear by default and then gets no record of its own; an opaque one is written
// as a layer named Background. Layers keep the order given here, which the records follow.
Design page(double w, double h, std::vector<Layer> layers, Fill background = Fill::color({0, 0, 0, 0})) {
    Design design;
    design.size = {w, h};
    design.background = background;
    for (Layer& layer : layers) design.layers.push_back(std::move(layer));
    return design;
}

Output written(const Design& design, double scale = 1) {
    return PSDWriter::write(design, RenderScope{}, scale);
}

// Filled by walk. The records stay in file order, dividers included, so the tests can index them
// directly.
struct Layout {
    std::int64_t width = 0, height = 0;
    std::int64_t layerInfoLength = 0;
    int count = 0;
    std::vector<PSDReader::RawLayer> records;
    bool padded = false;
    std::int64_t compositeAt = 0;
};

// The file walked field by field up to the composite.
Layout walk(const PSDBytes& bytes) {
    PSDReader::Cursor c{PSDByteView(bytes)};
    Layout l;
    EXPECT_EQ(c.readASCII(4), "8BPS");
    EXPECT_EQ(c.readUInt16(), 1);
    c.skip(6);
    EXPECT_EQ(c.readUInt16(), 3);
    // Height is stored before width.
    l.height = c.readUInt32();
    l.width = c.readUInt32();
    EXPECT_EQ(c.readUInt16(), 8);
    EXPECT_EQ(c.readUInt16(), 3);
    // Colour mode data and image resources are both written with length 0, so the next section
    // follows at once.
    EXPECT_EQ(c.readUInt32(), 0u);
    EXPECT_EQ(c.readUInt32(), 0u);
    // This length spans the layer info, its own length field and the global mask length; the sum
    // is checked at the end of the walk.
    const std::int64_t section = c.readUInt32();
    const std::int64_t start = c.offset;
    l.layerInfoLength = c.readUInt32();
    const std::int64_t infoStart = c.offset;
    // The count is a signed 16-bit number, so a positive one ends at 32767, the limit that the
    // test with 33000 layers meets.
    l.count = static_cast<std::int16_t>(c.readUInt16());
    for (int i = 0; i < l.count; ++i) l.records.push_back(PSDReader::readLayerRecord(c, false));
    // Channel data starts after the last record and runs in the same layer order. It needs the
    // lengths held in the records, so the two loops cannot be merged.
    for (PSDReader::RawLayer& layer : l.records) PSDReader::readChannels(c, layer, false);
    l.padded = c.offset < infoStart + l.layerInfoLength;
    EXPECT_LE(infoStart + l.layerInfoLength - c.offset, 1);  // one zero byte at most
    if (l.padded) EXPECT_EQ(bytes[static_cast<std::size_t>(c.offset)], 0);
    EXPECT_EQ(l.layerInfoLength % 2, 0);
    // Goes on from the declared end, not from where reading stopped, which passes over a pad byte.
    c.offset = infoStart + l.layerInfoLength;
    EXPECT_EQ(c.readUInt32(), 0u);  // global mask info
    EXPECT_EQ(c.offset, start + section);
    l.compositeAt = c.offset;
    return l;
}

std::vector<std::string> names(const Layout& layout) {
    std::vector<std::string> out;
    for (const auto& r : layout.records) out.push_back(r.name);
    return out;
}

TEST(PSDWriter, PagesAsFiles) {
    // Empty page, transparent: the layer info holds only the count; the composite is white.
    {
        const Output out = written(page(4, 3, {}));
        const Layout l = walk(out.bytes);
        EXPECT_EQ(l.layerInfoLength, 2);
        EXPECT_EQ(out.report, (PSDWriter::Report{0, {}}));
        const PSDDocument document = PSDReader::parse(out.bytes);
        EXPECT_EQ(document.width, 4);
        EXPECT_EQ(document.height, 3);
        // The composite: compression 1, 9 row counts, each row of 4 equal bytes as 2 bytes.
        PSDReader::Cursor c{PSDByteView(out.bytes)};
        c.offset = l.compositeAt;
        EXPECT_EQ(c.readUInt16(), 1);
        // Nine rows are 3 channels × 3 rows.
        for (int i = 0; i < 9; ++i) EXPECT_EQ(c.readUInt16(), 2);
        // 0xFD is -3 as a signed byte, which PackBits reads as 1 + 3 = 4 copies of the byte that
        // follows, 0xFF.
        for (int i = 0; i < 9; ++i) EXPECT_EQ(c.readUInt16(), 0xFDFF);  // run of 4 × 255
        EXPECT_EQ(c.remaining(), 0);
    }
    // Opaque background, a group of two and invalid parents.
    {
        Layer group = groupLayer("Group", GroupContent{false, true});
        group.blend = BlendMode::screen;
        Layer a = colorLayer("A", Rect{{0, 0}, {2, 2}});
        Layer b = colorLayer("B", Rect{{1, 1}, {2, 2}});
        a.parentID = b.parentID = group.id;
        Layer loose = colorLayer("Under a colour layer", Rect{{0, 0}, {1, 1}});
        // A parent counts only if it is a group. A colour layer, the layer itself and an unknown
        // id all leave the layer at the top level.
        loose.parentID = a.id;
        Layer self = colorLayer("Its own parent", Rect{{0, 0}, {1, 1}});
        self.parentID = self.id;
        Layer missing = colorLayer("Missing parent", Rect{{0, 0}, {1, 1}});
        missing.parentID = Uuid::random();
        const Output out = written(page(4, 4, {group, a, b, loose, self, missing}, Fill::color({0, 0, 1, 1})));
        const Layout l = walk(out.bytes);
        // A group takes two records around its members: the divider before them and the group's
        // own record after them.
        EXPECT_EQ(names(l), (std::vector<std::string>{"Background", "</Layer group>", "A", "B", "Group",
                                                      "Under a colour layer", "Its own parent", "Missing parent"}));
        // Counts records, not layers: the six layers given, Background and the divider.
        EXPECT_EQ(out.report.written, 8);
        EXPECT_EQ(l.records[0].right, 4);
        EXPECT_EQ(l.records[0].bottom, 4);
        // Section 3 marks the divider; a group's own record has 1 when open and 2 when collapsed.
        EXPECT_EQ(l.records[1].section, 3);
        EXPECT_EQ(l.records[4].section, 2);  // collapsed
        EXPECT_EQ(l.records[4].blendKey, "scrn");
        // The group's blend key is stored twice, in the record and after the first 8 bytes of
        // "lsct", and both must agree.
        const PSDBytes lsct = l.records[4].extra.at("lsct");
        EXPECT_EQ(std::string(lsct.begin() + 8, lsct.end()), "scrn");
        const PSDDocument document = PSDReader::parse(out.bytes);
        // The reader uses up the divider, so eight records give seven layers: Background, A, B,
        // Group and the three loose ones. That puts A at index 1 and its group at 3.
        ASSERT_EQ(document.layers.size(), 7u);
        EXPECT_EQ(document.layers[1].parentID, document.layers[3].id);  // A in Group
    }
    // Pass-through, cameraRaw left out, fill opacity, a shadow not burnt in, a duotone kept.
    {
        Layer pass = groupLayer("Pass", GroupContent{true, false});
        Layer raw;
        raw.name = "Raw";
        raw.content = LayerContent::adjustment(AdjustmentLayerContent::makeDefault(AdjustmentKind::cameraRaw));
        Layer curves;
        curves.name = "Curves";
        curves.content = LayerContent::adjustment(AdjustmentLayerContent::makeDefault(AdjustmentKind::curves));
        curves.parentID = pass.id;
        Layer faded = colorLayer("Faded", Rect{{2, 2}, {4, 4}});
        faded.fillOpacity = 0.5;
        Layer shadowed = colorLayer("Shadowed", Rect{{2, 2}, {4, 4}});
        shadowed.effects.shadow = ShadowEffect{RGBA{0, 0, 0, 1}, 2, 3, 3};
        Layer toned = colorLayer("Toned", Rect{{2, 2}, {4, 4}});
        toned.effects.duotone = DuotoneEffect{RGBA{0, 0, 0, 1}, RGBA{0, 1, 0, 1}};
        Layer both = toned;
        both.name = "Both";
        both.effects.shadow = shadowed.effects.shadow;
        Layer audio;
        audio.name = "Sound";
        audio.content = LayerContent{LayerContent::Audio{}};
        const Output out = written(page(10, 10, {pass, curves, raw, faded, shadowed, toned, both, audio}));
        // The audio layer gets no record either, but it is not reported; only the camera raw
        // adjustment is named.
        EXPECT_EQ(out.report.leftOut, (std::vector<std::string>{"Raw"}));
        const Layout l = walk(out.bytes);
        EXPECT_EQ(names(l), (std::vector<std::string>{"</Layer group>", "Curves", "Pass", "Faded", "Shadowed",
                                                      "Toned", "Both"}));
        EXPECT_EQ(l.records[2].blendKey, "pass");
        EXPECT_EQ(l.records[2].section, 1);
        EXPECT_EQ(l.records[1].right, 10);  // an adjustment covers the canvas
        EXPECT_EQ(l.records[1].bottom, 10);
        EXPECT_TRUE(l.records[1].extra.contains("curv"));
        // 0.5 × 255 = 127.5 is rounded up to 128; the other three bytes stay 0.
        EXPECT_EQ(l.records[3].extra.at("iOpa"), (PSDBytes{128, 0, 0, 0}));
        ASSERT_TRUE(l.records[3].image);
        EXPECT_EQ(l.records[3].image->pixelColor(1, 1).alpha(), 255);  // drawn at full fill
        EXPECT_TRUE(l.records[4].extra.contains("lfx2"));
        // Drawn into the pixels, a shadow offset by 3 and blurred by 2 would have made the layer
        // wider than its frame of 4.
        EXPECT_EQ(l.records[4].width(), 4);  // the shadow stays out of the pixels
        // A duotone alone gives no effects block, so its look has to be in the pixels, which the
        // next checks confirm.
        EXPECT_FALSE(l.records[5].extra.contains("lfx2"));
        ASSERT_TRUE(l.records[5].image);
        // Adding a shadow must not change how the duotone is drawn.
        EXPECT_EQ(l.records[5].image->pixelColor(1, 1).green(), l.records[6].image->pixelColor(1, 1).green());
        // The layer was plain red; mapped onto a ramp from black to green it must show more green
        // than red.
        EXPECT_GT(l.records[5].image->pixelColor(1, 1).green(), l.records[5].image->pixelColor(1, 1).red());
        EXPECT_TRUE(l.records[6].extra.contains("lfx2"));
        EXPECT_EQ(l.records[6].width(), 4);
    }
    // Scale 2 doubles everything; an odd layer info gets exactly one pad byte.
    {
        const Design design = page(5, 3, {colorLayer("Solid", Rect{{1, 1}, {2, 1}})});
        // Both files come from one design, so edges at scale 2 must be exactly twice those at
        // scale 1.
        const Layout a = walk(written(design).bytes), b = walk(written(design, 2).bytes);
        EXPECT_EQ(b.width, 10);
        EXPECT_EQ(b.height, 6);
        EXPECT_EQ(b.records[0].right - b.records[0].left, 2 * (a.records[0].right - a.records[0].left));
        EXPECT_EQ(b.records[0].top, 2 * a.records[0].top);
        EXPECT_FALSE(a.padded);
        // A layer 1.5 wide covers its second pixel half: an alpha row of two values is a
        // 3-byte literal and the channel data odd; 1 wide keeps every row a 2-byte run.
        std::set<bool> padding;
        for (const double width : {1.0, 1.5}) {
            const Layout l = walk(written(page(5, 3, {colorLayer("Edge", Rect{{0, 0}, {width, 1}})})).bytes);
            EXPECT_EQ(l.padded, width == 1.5);
            padding.insert(l.padded);
        }
        // Confirms that both outcomes were met, so the pad byte check inside walk has really run.
        EXPECT_EQ(padding, (std::set<bool>{false, true}));
    }
}

TEST(PSDWriter, MendedLimits) {
    // 33000 records: 32767 written and the rest named, the file still reads.
    {
        std::vector<Layer> layers;
        // Hidden 1 × 1 layers wholly outside the page leave next to nothing to store, so the test
        // is about the count and not about pixels.
        for (int i = 0; i < 33000; ++i) {
            Layer layer = colorLayer("L" + std::to_string(i), Rect{{-50, -50}, {1, 1}});
            layer.isVisible = false;
            layers.push_back(std::move(layer));
        }
        const Output out = written(page(2, 2, std::move(layers)));
        EXPECT_EQ(out.report.written, 32767);
        // 33000 - 32767 = 233. Names start at L0, so the last one written is L32766 and the first
        // left out is L32767.
        ASSERT_EQ(out.report.leftOut.size(), 233u);
        EXPECT_EQ(out.report.leftOut.front(), "L32767");
        EXPECT_EQ(walk(out.bytes).count, 32767);
    }
    // Two groups naming each other: both at the top level, every member once.
    {
        Layer a = groupLayer("A"), b = groupLayer("B");
        // Following parents upward from either group would never reach the top level, so the
        // writer has to break the loop.
        a.parentID = b.id;
        b.parentID = a.id;
        Layer member = colorLayer("In A", Rect{{0, 0}, {1, 1}});
        member.parentID = a.id;
        const Output out = written(page(2, 2, {a, b, member}));
        // Only the link between the groups is dropped; the member stays inside A.
        EXPECT_EQ(names(walk(out.bytes)),
                  (std::vector<std::string>{"</Layer group>", "In A", "A", "</Layer group>", "B"}));
        EXPECT_TRUE(out.report.leftOut.empty());
    }
    // A page beyond 30000 pixels a side does not fit; callers refuse with the message.
    {
        EXPECT_TRUE(PSDWriter::fits(page(30000, 10, {}), 1));
        EXPECT_FALSE(PSDWriter::fits(page(30001, 10, {}), 1));
        // The limit applies after scaling: 15001 × 2 = 30002 pixels.
        EXPECT_FALSE(PSDWriter::fits(page(15001, 10, {}), 2));
        // NaN compares false with everything, so a plain test for too large would let it through;
        // a scale of 0 and an infinite width must be turned down as well.
        EXPECT_FALSE(PSDWriter::fits(page(10, 10, {}), std::nan("")));
        EXPECT_FALSE(PSDWriter::fits(page(10, 10, {}), 0));
        EXPECT_FALSE(PSDWriter::fits(page(HUGE_VAL, 10, {}), 1));
        EXPECT_EQ(PSDWriter::kTooLargeMessage, "This page is too large to save as a Photoshop file.");
    }
}

// The text is the layer's name too, line breaks and all, so findRecord can look it up by the same
// string.
Layer textLayer(const std::string& text, TextStyle style, Rect frame, double rotation = 0) {
    Layer layer;
    layer.name = text;
    layer.frame = frame;
    layer.rotation = rotation;
    layer.content = LayerContent::text({text, std::move(style)});
    return layer;
}

// Gives the first record of that name, or null. The pointer goes into the document, which must
// outlive it.
const PSDRecord* findRecord(const PSDDocument& document, const std::string& name) {
    for (const PSDRecord& record : document.layers)
        if (record.name == name) return &record;
    return nullptr;
}

TEST(PSDTextWriter, StylesComeBackAsLiveText) {
    // Qt's font database needs a QGuiApplication, so there is no point in going on without one.
    ASSERT_NE(QGuiApplication::instance(), nullptr);
    struct Case {
        const char* name;
        std::function<void(TextStyle&)> change;
        double rotation;
        double scale;
    };
    // Each case changes one thing against the base style in the loop. Rotation belongs to the
    // layer and scale to the writer, so those cases leave the style alone.
    const Case cases[] = {
        {"leading", [](TextStyle& s) { s.alignment = TextAlign::leading; }, 0, 1},
        {"centre", [](TextStyle& s) { s.alignment = TextAlign::center; }, 0, 1},
        {"trailing", [](TextStyle& s) { s.alignment = TextAlign::trailing; }, 0, 1},
        {"letter spacing", [](TextStyle& s) { s.letterSpacing = 0.1; }, 0, 1},
        {"line height", [](TextStyle& s) { s.lineHeight = 1.6; }, 0, 1},
        {"stroke", [](TextStyle& s) { s.strokeColor = RGBA{0, 0, 0, 1}, s.strokeWidth = 0.05; }, 0, 1},
        {"turned 30", [](TextStyle&) {}, 30, 1},
        {"turned 90", [](TextStyle&) {}, 90, 1},
        {"scale 2", [](TextStyle&) {}, 0, 2},
    };
    for (const Case& c : cases) {
        TextStyle style;
        style.fontName = "DejaVu Sans";
        style.weight = FontWeight::bold;
        style.size = 40;
        // The fill must be opaque: even an alpha of 0.99 makes the writer keep pixels only, and
        // there would be no text to read back.
        style.fill = Fill::color({0.2, 0.4, 0.6, 1});
        c.change(style);
        const Layer layer = textLayer("Two lines\nof text", style, Rect{{60, 50}, {400, 120}}, c.rotation);
        const Output out = written(page(600, 400, {layer}), c.scale);
        const PSDDocument document = PSDReader::parse(out.bytes);
        const PSDRecord* record = findRecord(document, layer.name);
        // An unset text would mean that the layer came back as something other than live text.
        ASSERT_TRUE(record && record->text) << c.name;
        const TextContent& back = record->text->content;
        EXPECT_EQ(back.text, "Two lines\nof text") << c.name;
        EXPECT_EQ(back.style.fontName, "DejaVu Sans") << c.name;
        EXPECT_EQ(back.style.weight, FontWeight::bold) << c.name;
        // The writer's scale ends up in the font size, so 40 comes back as 80 at scale 2.
        EXPECT_NEAR(back.style.size, 40 * c.scale, 1e-6) << c.name;
        EXPECT_EQ(back.style.alignment, style.alignment) << c.name;
        EXPECT_NEAR(record->text->rotation, c.rotation, 1e-6) << c.name;
        // The text lands where the page drew it (a point-text frame is fitted to the text).
        const double s = c.scale;
        // Works out what the page would show at this scale. Frame and font size are multiplied;
        // letter spacing and stroke width are fractions of the size and follow by themselves, and
        // the rotation stays as it is.
        TextContent scaled{layer.content.get<LayerContent::Text>()->text, style};
        scaled.style.size *= s;
        const Rect frame{{s * layer.frame.minX(), s * layer.frame.minY()},
                         {s * layer.frame.width(), s * layer.frame.height()}};
        const std::optional<Rect> want = PSDText::inkBounds(scaled, frame, c.rotation);
        const std::optional<Rect> got = PSDText::inkBounds(back, record->text->frame, record->text->rotation);
        ASSERT_TRUE(want && got) << c.name;
        for (const auto& [a, b] : {std::pair{want->minX(), got->minX()}, std::pair{want->minY(), got->minY()},
                                   std::pair{want->maxX(), got->maxX()}, std::pair{want->maxY(), got->maxY()}})
            EXPECT_NEAR(a, b, 2) << c.name;
    }
}

TEST(PSDTextWriter, BlockContentsAndGiveUps) {
    TextStyle style;
    style.fontName = "DejaVu Sans";
    style.size = 20;
    style.fill = Fill::color({0, 0, 0, 1});
    const Rect frame{{0, 0}, {300, 200}};
    // Encodes and reads back in one go; an empty result means the encoder declined. A block's
    // length must be a multiple of 4.
    const auto engine = [&](const TextContent& content) -> std::optional<PSDText::Block> {
        const auto data = PSDText::encodeTypeTool(content, frame, 0, 1);
        if (!data) return std::nullopt;
        EXPECT_EQ(data->size() % 4, 0u);
        return PSDText::readBlock(*data);
    };
    // Walks the engine data to the style of the first run, index 0. Callers take the value out
    // with std::get, which throws if it was stored as another type, so a whole number written as a
    // real fails too.
    const auto styleValue = [](const PSDText::Block& b, const char* key) {
        return b.engine.valueAtPath({std::string("EngineDict"), std::string("StyleRun"), std::string("RunArray"),
                                     std::int64_t(0), std::string("StyleSheet"), std::string("StyleSheetData"),
                                     std::string(key)});
    };
    // Upper case: a sharp s changes the length, so the text is written upper-cased.
    TextStyle upper = style;
    upper.uppercase = true;
    // Six letters become seven. FontCaps 2 is still written, so the style reads back as upper
    // case.
    const auto sharp = engine({"straße", upper});
    ASSERT_TRUE(sharp);
    EXPECT_EQ(sharp->layer.readText("Txt "), "STRASSE");
    EXPECT_EQ(std::get<std::int64_t>(styleValue(*sharp, "FontCaps")->storage), 2);
    // Here the length stays the same, so the text keeps its own case.
    const auto plain = engine({"street", upper});
    EXPECT_EQ(plain->layer.readText("Txt "), "street");

    // Tracking and kerning.
    for (const auto& [spacing, tracking] : std::vector<std::pair<double, std::int64_t>>{
             {0.05, 50}, {-3, -1000}, {0, 0}, {9, 5000}}) {
        TextStyle s = style;
        // Spacing is written in thousandths and held between -1000 and 5000, so -3 gives -1000 and
        // 9 gives 5000. Kerning is switched off at exactly 0 only, which agrees with the reader,
        // where a spacing of 0 means kerning off.
        s.letterSpacing = spacing;
        const auto b = engine({"Hi", s});
        ASSERT_TRUE(b);
        EXPECT_EQ(std::get<std::int64_t>(styleValue(*b, "Tracking")->storage), tracking) << spacing;
        EXPECT_EQ(std::get<bool>(styleValue(*b, "AutoKerning")->storage), spacing != 0) << spacing;
    }
    // A hard line feed becomes one carriage return; a soft wrap drops the trailing space.
    EXPECT_EQ(engine({"one\ntwo", style})->layer.readText("Txt "), "one\rtwo");
    TextStyle narrow = style;
    // In a frame 90 wide the two words at size 20 do not share a line. The wrap is stored as a
    // real return, so the file breaks where the page does.
    const auto wrapped = PSDText::encodeTypeTool({"Hello world", narrow}, Rect{{0, 0}, {90, 200}}, 0, 1);
    ASSERT_TRUE(wrapped);
    EXPECT_EQ(PSDText::readBlock(*wrapped)->layer.readText("Txt "), "Hello\rworld");
    // Rotation 90.
    const auto turned = PSDText::encodeTypeTool({"Hi", style}, frame, 90, 2);
    const auto t = PSDText::readBlock(*turned)->transform;
    EXPECT_NEAR(t[0], 0, 1e-12);
    EXPECT_NEAR(t[1], 2, 1e-12);
    EXPECT_NEAR(t[2], -2, 1e-12);
    EXPECT_NEAR(t[3], 0, 1e-12);

    // Give-ups: a gradient fill, a highlight, fill alpha 0.99, a half-clear stroke.
    TextStyle gradient = style, highlight = style, faint = style, stroke = style;
    gradient.fill = Fill::linear({{RGBA{1, 0, 0, 1}, 0}, {RGBA{0, 0, 1, 1}, 1}}, 0);
    highlight.highlight = RGBA{1, 1, 0, 1};
    faint.fill = Fill::color({0, 0, 0, 0.99});
    stroke.strokeColor = RGBA{0, 0, 0, 0.5};
    stroke.strokeWidth = 0.1;
    for (const TextStyle& s : {gradient, highlight, faint, stroke}) {
        // When the encoder declines, the writer falls back to a single record with pixels and no
        // "TySh" block.
        EXPECT_FALSE(PSDText::encodeTypeTool({"Hi", s}, frame, 0, 1));
        const Output out = written(page(300, 200, {textLayer("Hi", s, frame)}));
        const Layout l = walk(out.bytes);
        ASSERT_EQ(l.records.size(), 1u);
        EXPECT_FALSE(l.records[0].extra.contains("TySh"));
        EXPECT_TRUE(l.records[0].image);
    }
    // Layers the engine cannot draw alike keep pixels only.
    Layer flipped = textLayer("Hi", style, frame);
    // Flip, corner radius and duotone belong to the layer and not to its style, so
    // canWriteTypeLayer is asked here instead of the encoder.
    flipped.flipX = true;
    EXPECT_FALSE(PSDText::canWriteTypeLayer(flipped));
    Layer rounded = textLayer("Hi", style, frame);
    rounded.cornerRadius = 4;
    EXPECT_FALSE(PSDText::canWriteTypeLayer(rounded));
    Layer toned = textLayer("Hi", style, frame);
    // A duotone with default values is enough: its presence decides, not its colours.
    toned.effects.duotone = DuotoneEffect{};
    EXPECT_FALSE(PSDText::canWriteTypeLayer(toned));
    // The same layer unchanged is accepted, so each refusal above comes from the one property set.
    EXPECT_TRUE(PSDText::canWriteTypeLayer(textLayer("Hi", style, frame)));

    // Names of the system families.
    TextStyle system;
    system.fontName = "SF Pro";
    system.weight = FontWeight::bold;
    // Spaces drop out of the family name, and the weight follows a hyphen.
    EXPECT_EQ(PSDText::postScriptName(system), "SFPro-Bold");
    system.fontName = "New York";
    system.weight = FontWeight::semibold;
    system.italic = true;
    EXPECT_EQ(PSDText::postScriptName(system), "NewYork-SemiboldItalic");
    system.fontName = "SF Pro";
    system.weight = FontWeight::regular;
    // italic is still true from the New York case. Regular is left out when a slant follows,
    // giving Italic and not RegularItalic.
    EXPECT_EQ(PSDText::postScriptName(system), "SFPro-Italic");
    // No weight was set on this style, so Bold is the default of TextStyle.
    EXPECT_EQ(PSDText::postScriptName(style), "DejaVuSans-Bold");
    EXPECT_EQ(PSDText::fontType("DejaVuSans-Bold"), 1);
    // A face that is not installed gets the same type as an installed one.
    EXPECT_EQ(PSDText::fontType("NoSuchFace-Regular"), 1);
}

}  // namespace
}  // namespace pelmora
