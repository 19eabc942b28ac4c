/*
 * Builds small 3D scenes in code, renders them through the shared renderer and pastes the results
 * into labelled sheets. A sheet function takes a list of scene, label and time from its make
 * function and passes it to drawRenders3D, which renders at exactly the cell size and leaves the
 * layout to drawLabelledGrid. A render that fails becomes an item without a picture, so the rest
 * of the sheet keeps its positions. The helpers under Seed are separate from this path: they
 * overwrite pose values on objects and scenes that the caller owns.
 */
#include "automation/Sheets3D.h"

#include <cctype>

#include <QPainter>
#include <fmt/format.h>

#include "editor/ProjectEditor.h"
#include "render/Renderer3D.h"
#include "render/TextRasterizer.h"

namespace pelmora {

namespace Shots {

namespace {

// Exclusive limit in pixels for a side, applied to single renders and to the finished sheet: 19999
// passes, 20000 is refused.
constexpr int kSheet3DSideLimit = 20000;

// A sample scene: studio light, no background, ground shadow, four seconds, the camera at
// `distance` looking level at the origin from 8 degrees up.
Scene3D makeSampleScene3D(std::string name, std::vector<Object3D> objects, float distance) {
    // Each call draws a new random id, so two scenes built from the same arguments still differ in
    // id.
    Scene3D scene;
    scene.id = Uuid::random();
    scene.name = std::move(name);
    scene.objects = std::move(objects);
    scene.camera = Camera3D{};
    scene.camera.fov = 32;
    scene.camera.yaw = 0;
    scene.camera.pitch = 8;
    scene.camera.distance = distance;
    scene.lighting = Lighting3D::studio;
    scene.background = std::nullopt;
    scene.groundShadow = true;
    scene.duration = 4;
    return scene;
}

// Leaves position, rotation, scale, motions and outline at the defaults of Object3D. Callers set
// those on the returned object before copying it into a scene, since later changes would not reach
// the copy.
Object3D makeSampleObject3D(std::string name, MeshSource mesh, Material3D material) {
    Object3D object;
    object.id = Uuid::random();
    object.name = std::move(name);
    object.mesh = std::move(mesh);
    object.material = material;
    return object;
}

Material3D makeSheetMaterial(MaterialLook look, RGBA color, float metallic, float roughness,
                             bool toon = false) {
    Material3D material;
    material.look = look;
    material.color = color;
    material.metallic = metallic;
    material.roughness = roughness;
    material.emission = 0;
    material.opacity = 1;
    material.toon = toon;
    return material;
}

std::string capitalised(std::string_view raw) {
    std::string text(raw);
    // The cast to unsigned char is needed because toupper is undefined for negative char values.
    // Only the first byte changes, so "candy" becomes "Candy", and an empty name is returned as it
    // is.
    if (!text.empty()) text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
    return text;
}

std::optional<QImage> drawRenders3D(const std::vector<SheetRender3D>& renders, int columns,
                                    int width, int height) {
    std::vector<GridItem> items;
    items.reserve(renders.size());
    for (const SheetRender3D& render : renders)
        items.push_back({render.label, render3D(render.scene, render.time, width, height)});
    return drawLabelledGrid(items, columns, width, height);
}

}  // namespace

std::optional<QImage> render3D(const Scene3D& scene, double time, int width, int height) {
    if (width <= 0 || height <= 0 || width >= kSheet3DSideLimit || height >= kSheet3DSideLimit)
        return std::nullopt;
    std::optional<QImage> picture =
        Renderer3D::shared().renderBitmap(scene, std::nullopt, std::nullopt, time, width, height);
    // Folds a missing picture and a null one into the same result, so callers need to test only
    // the optional.
    if (!picture || picture->isNull()) return std::nullopt;
    return picture->convertToFormat(QImage::Format_RGBA8888_Premultiplied);
}

std::optional<QImage> drawLabelledGrid(const std::vector<GridItem>& items, int columns,
                                       int cellWidth, int cellHeight) {
    // The label box is 10 pixels narrower than the cell, so a cell of 10 or less would leave it no
    // width. Checking columns here also keeps the division below from dividing by zero.
    if (items.empty() || columns < 1 || cellWidth <= 10 || cellHeight <= 0) return std::nullopt;
    // Rounds the row count up: 27 items in 6 columns give (27 + 5) / 6 = 5 rows, the last holding
    // 3 items. With 300-pixel cells the height is 5 × 328 = 1640. The products are formed in 64
    // bits so that the limit is tested before anything is narrowed to int.
    const long long rows = (static_cast<long long>(items.size()) + columns - 1) / columns;
    const long long width = static_cast<long long>(columns) * cellWidth;
    const long long height = rows * (cellHeight + kGridLabelStrip);
    if (width >= kSheet3DSideLimit || height >= kSheet3DSideLimit) return std::nullopt;
    QImage sheet(static_cast<int>(width), static_cast<int>(height),
                 QImage::Format_RGBA8888_Premultiplied);
    // QImage reports a failed allocation as a null image, which cannot be painted on.
    if (sheet.isNull()) return std::nullopt;
    // The generic-RGB grey (0.2, 0.21, 0.26) as sRGB.
    sheet.fill(QColor(51, 54, 66));
    QPainter painter(&sheet);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    for (std::size_t k = 0; k < items.size(); ++k) {
        // Cells fill from left to right, then down. With 6 columns of 300 × 300, item 8 falls in
        // column 2 of row 1, so its corner is at (600, 328).
        const int column = static_cast<int>(k % static_cast<std::size_t>(columns));
        const int row = static_cast<int>(k / static_cast<std::size_t>(columns));
        const int left = cellWidth * column;
        const int top = (cellHeight + kGridLabelStrip) * row;
        // The target rectangle is the whole cell, so a picture of another size is stretched to it
        // without keeping its proportions. Pictures from drawRenders3D already match and are not
        // scaled.
        if (items[k].picture && !items[k].picture->isNull())
            painter.drawImage(QRect(left, top, cellWidth, cellHeight), *items[k].picture);
        // The style is built anew for each item because it is moved into the text content below.
        TextStyle style;
        style.fontName = "Helvetica Neue";
        style.weight = FontWeight::semibold;
        style.size = 16;
        style.lineHeight = 1.1;
        style.fill = Fill::color(RGBA{1, 1, 1, 1});
        const double boxWidth = cellWidth - 10;
        // A label that cannot be rasterized is skipped and its picture stays. The label starts 8
        // pixels in from the cell's left edge and 2 below the picture, inside the 28-pixel strip.
        if (const std::optional<QImage> label =
                TextRasterizer::render(TextContent{items[k].label, std::move(style)}, boxWidth,
                                       std::nullopt, {}, false, std::nullopt, boxWidth, 24, 1, 0))
            painter.drawImage(QPointF(left + 8, top + cellHeight + 2), *label);
    }
    // Painting has to finish before the image is handed to the caller, as a painter must not
    // outlive work on its device.
    painter.end();
    return sheet;
}

std::vector<SheetRender3D> makePrimitivesRenders() {
    std::vector<SheetRender3D> renders;
    // Walks the enum by casting indices, which relies on the enumerators running from 0 without
    // gaps, in step with the name table. A primitive added there gets its own cell and may add a
    // row to the sheet.
    for (std::size_t index = 0; index < EnumNames<Primitive3D>::values.size(); ++index) {
        const auto primitive = static_cast<Primitive3D>(index);
        const std::string title(makeTitle(primitive));
        const MeshSource mesh = MeshSource::primitive(primitive);
        Object3D object =
            makeSampleObject3D(title, mesh, ProjectEditor::makeDefaultMaterial(mesh));
        // Turned about two axes so that more than one side of a solid shows.
        object.rotation = Vector3{12, 32, 0};
        renders.push_back({title, makeSampleScene3D(title, {object}, 3.2f), 0.5});
    }
    Object3D text = makeSampleObject3D(
        "Text", MeshSource::text("Wow!", "Avenir Next Heavy", 0.3f),
        makeSheetMaterial(MaterialLook::candy, RGBA{1, 0.37, 0.64, 1}, 0, 0.08f));
    text.rotation = Vector3{0, 25, 0};
    renders.push_back({"3D text", makeSampleScene3D("Text", {text}, 2.6f), 0.5});
    // The same index walk as for the primitives, with one sphere per look, so that the material is
    // what differs between these cells.
    for (std::size_t index = 0; index < EnumNames<MaterialLook>::values.size(); ++index) {
        const auto look = static_cast<MaterialLook>(index);
        const std::string name = capitalised(getRawValue(look));
        Object3D sphere = makeSampleObject3D(name, MeshSource::primitive(Primitive3D::sphere),
                                             Material3D::makePreset(look));
        renders.push_back({name, makeSampleScene3D(name, {sphere}, 2.4f), 0.5});
    }
    return renders;
}

std::vector<SheetRender3D> makeShowcaseRenders() {
    Object3D crown = makeSampleObject3D(
        "Crown", MeshSource::primitive(Primitive3D::crown),
        makeSheetMaterial(MaterialLook::gold, RGBA{1, 0.77, 0.34, 1}, 1, 0.22f));
    // The crown is raised and the word lowered by the same 0.55, so they sit above and below the
    // origin the camera looks at.
    crown.position = Vector3{0, 0.55f, 0};
    crown.scale = Vector3{1.2f, 1.2f, 1.2f};
    crown.motions = {Motion3D::spin, Motion3D::float_};
    Object3D king = makeSampleObject3D(
        "KING", MeshSource::text("KING", "Avenir Next Heavy", 0.35f),
        makeSheetMaterial(MaterialLook::toon, RGBA{1, 0.82, 0.2, 1}, 0, 0.4f, true));
    king.position = Vector3{0, -0.55f, 0.2f};
    king.scale = Vector3{1.4f, 1.4f, 1.4f};
    king.outline = true;
    king.motions = {Motion3D::wobble};
    const Scene3D scene = makeSampleScene3D("Showcase", {crown, king}, 5);
    std::vector<SheetRender3D> renders;
    // Six moments from 0 to 2 s, inside the scene's four seconds. Index 2 gives 0.8 and the label
    // "0.8 s". The scene is copied into each render, so the frames differ only in time.
    for (int i = 0; i <= 5; ++i) {
        const double time = 0.4 * i;
        renders.push_back({fmt::format("{:.1f} s", time), scene, time});
    }
    return renders;
}

std::vector<SheetRender3D> makePictureMeshRenders(const Uuid& assetID) {
    std::vector<SheetRender3D> renders;
    // The mesh kind is the outer loop and the turn the inner one. With four turns and the sheet's
    // four columns, each kind fills one row; changing either number breaks that alignment.
    for (const auto& [name, mesh] : {std::pair{std::string("Inflate"), MeshSource::inflate(assetID, 0.5f)},
                                     std::pair{std::string("Extrude"), MeshSource::extrude(assetID, 0.12f)}})
        for (int yaw : {0, 35, 70, 150}) {
            Object3D object = makeSampleObject3D(
                name, mesh, makeSheetMaterial(MaterialLook::plastic, RGBA{1, 1, 1, 1}, 0, 0.35f));
            object.rotation = Vector3{0, static_cast<float>(yaw), 0};
            // The label joins kind and turn, as in "Inflate 35°". The turn is set on the object
            // and these objects have no motions assigned, so time 0 serves for all of them.
            renders.push_back({fmt::format("{} {}\u00B0", name, yaw),
                               makeSampleScene3D(name, {object}, 2.6f), 0});
        }
    return renders;
}

std::optional<QImage> drawPrimitivesSheet() {
    return drawRenders3D(makePrimitivesRenders(), 6, 300, 300);
}

std::optional<QImage> drawShowcaseSheet() {
    // The cells are portrait, 540 × 960, so six moments make two rows of 988 pixels including the
    // label strip.
    return drawRenders3D(makeShowcaseRenders(), 3, 540, 960);
}

std::optional<QImage> drawPictureMeshSheet(const Uuid& assetID) {
    return drawRenders3D(makePictureMeshRenders(assetID), 4, 360, 360);
}

}  // namespace Shots

namespace Seed {

// Assigns absolute values, so calling it twice changes nothing more. Rotation, material and
// motions are kept.
void raiseObject3D(Object3D& object) {
    object.position = Vector3{0, 0.75f, 0};
    object.scale = Vector3{1.3f, 1.3f, 1.3f};
}

// Replaces the position and scale set by raiseObject3D if both are applied to one object, and the
// outline then stays on.
void frontObject3D(Object3D& object) {
    object.position = Vector3{0, -0.45f, 0.2f};
    object.scale = Vector3{1.5f, 1.5f, 1.5f};
    object.outline = true;
}

// Only the distance changes; field of view, yaw and pitch keep the scene's values.
void pullBackCamera3D(Scene3D& scene) { scene.camera.distance = 5.2f; }

}  // namespace Seed

}  // namespace pelmora
