// Building the meshes of 3D scene objects on the CPU: 3D text beside GLU's tessellator on the
// same glyph contours, extruded and inflated pictures, the crown, and a 200 k-triangle model
// file beside Assimp's own import with the same steps.
#include <benchmark/benchmark.h>

#include <GL/glu.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <vector>

#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <QColor>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include "scene3d/MeshData.h"

namespace {

using namespace pelmora;

// Times mesh building with inputs that are made before the clock starts, so a run measures
// geometry work and not painting or file writing. The text run and its GLU peer share the string
// below, the picture runs paint their own images, and the two model loaders read one grid file
// that is written on first use. Results go through DoNotOptimize so that the work is not dropped.
// The application object in main has to exist before a benchmark runs, because fonts and painted
// text depend on it.
const char* const kTwentyGlyphs = "Pelmora makes 3D now";

// Paints a blue disc with an oval and a bar cut out of it and yellow text laid over its lower
// part, so the outline has curves, straight edges and inner holes. Sizes scale with the side: at
// 1024 the disc starts at 51.2 and is 921.6 wide.
QImage makeBenchPicture(int side) {
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised pixels, so it has to be filled before painting.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(40, 90, 220));
    painter.drawEllipse(QRectF(side * 0.05, side * 0.05, side * 0.9, side * 0.9));
    // Clear mode takes the alpha away where a shape is drawn, whatever the brush colour, so the
    // next two shapes become holes.
    painter.setCompositionMode(QPainter::CompositionMode_Clear);
    painter.drawEllipse(QRectF(side * 0.3, side * 0.3, side * 0.15, side * 0.25));
    painter.drawRect(QRectF(side * 0.55, side * 0.5, side * 0.2, side * 0.1));
    // Back to normal painting, or the text would be cut out of the disc too.
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.setFont(QFont("Inter", side / 6, QFont::Black));
    painter.setBrush(QColor(250, 200, 30));
    // Text is drawn with the pen, which was switched off for the shapes above.
    painter.setPen(QColor(250, 200, 30));
    painter.drawText(QRectF(0, side * 0.6, side, side * 0.3), Qt::AlignCenter, "Hi!");
    return image;
}

void BM_TextMesh(benchmark::State& state) {
    // The timed call starts from the string, while the GLU run below gets its outlines before its
    // loop.
    for (auto _ : state) benchmark::DoNotOptimize(MeshData::makeText(kTwentyGlyphs, "Avenir Next Heavy", 0.25f));
}
BENCHMARK(BM_TextMesh)->Unit(benchmark::kMillisecond);

// Counts vertex callbacks, which gives the tessellation a result to keep; a corner shared by
// separate triangles can be counted more than once.
struct GluBenchTess {
    std::size_t vertices = 0;
};
// The last argument is the pointer given to gluTessBeginPolygon, and the first is the point given
// to gluTessVertex, not needed for a count.
void gluBenchVertex(void*, void* data) { ++static_cast<GluBenchTess*>(data)->vertices; }
void gluBenchBegin(GLenum, void*) {}
void gluBenchEnd(void*) {}

// GLU's tessellator over the same glyph contours (the caps only: no walls, no bevel).
void BM_GluTessellationOfTheSameText(benchmark::State& state) {
    const std::vector<Contour> contours = MeshData::glyphOutlines(kTwentyGlyphs, "Avenir Next Heavy");
    // GLU wants three doubles per vertex and keeps the pointers until the polygon ends. The list
    // is therefore completed before the first pointer is taken, so it can't move in memory later.
    std::vector<std::array<double, 3>> points;
    for (const Contour& c : contours)
        for (Point2 p : c) points.push_back({p.x, p.y, 0});
    for (auto _ : state) {
        // The counter and the tessellator are new in each iteration, so creating and deleting the
        // tessellator is part of the time.
        GluBenchTess tess;
        GLUtesselator* glu = gluNewTess();
        gluTessCallback(glu, GLU_TESS_BEGIN_DATA, reinterpret_cast<_GLUfuncptr>(gluBenchBegin));
        gluTessCallback(glu, GLU_TESS_VERTEX_DATA, reinterpret_cast<_GLUfuncptr>(gluBenchVertex));
        gluTessCallback(glu, GLU_TESS_END_DATA, reinterpret_cast<_GLUfuncptr>(gluBenchEnd));
        // With the odd rule a point is filled when an odd number of contours surround it: the ring
        // of an "o" lies inside one and is filled, its middle lies inside two and stays empty,
        // whichever way the contours run.
        gluTessProperty(glu, GLU_TESS_WINDING_RULE, GLU_TESS_WINDING_ODD);
        // The text lies in the z = 0 plane; giving the normal spares GLU working it out from the
        // points.
        gluTessNormal(glu, 0, 0, 1);
        gluTessBeginPolygon(glu, &tess);
        // Runs on across the contours, in the order the points were listed: after a first contour
        // of 10 points, the second starts at index 10.
        std::size_t at = 0;
        for (const Contour& c : contours) {
            gluTessBeginContour(glu);
            for (std::size_t i = 0; i < c.size(); ++i, ++at) gluTessVertex(glu, points[at].data(), points[at].data());
            gluTessEndContour(glu);
        }
        // The callbacks can run as late as this call, so the counter and the points have to live
        // until it returns.
        gluTessEndPolygon(glu);
        gluDeleteTess(glu);
        benchmark::DoNotOptimize(tess.vertices);
    }
    state.counters["contours"] = double(contours.size());
    state.counters["points"] = double(points.size());
}
BENCHMARK(BM_GluTessellationOfTheSameText)->Unit(benchmark::kMillisecond);

void BM_ExtrudedPicture320(benchmark::State& state) {
    const QImage picture = makeBenchPicture(1024);
    for (auto _ : state) benchmark::DoNotOptimize(MeshData::makeExtrudedPicture(picture, 0.15f));
}
BENCHMARK(BM_ExtrudedPicture320)->Unit(benchmark::kMillisecond);

// A sheet punched with a grid of holes: every hole is bridged into one outline.
void BM_ExtrudedPictureWithHoles(benchmark::State& state) {
    const int holes = int(state.range(0));
    QImage picture(960, 960, QImage::Format_ARGB32_Premultiplied);
    picture.fill(QColor(40, 90, 220));
    {
        // The painter's own scope ends the painting before the picture is read.
        QPainter painter(&picture);
        painter.setCompositionMode(QPainter::CompositionMode_Clear);
        // With 20 holes a side a cell is 48 pixels: the first hole starts at 14.4 and is 21.6
        // wide, which leaves 26.4 pixels of sheet between neighbours.
        const double cell = 960.0 / holes;
        for (int y = 0; y < holes; ++y)
            for (int x = 0; x < holes; ++x)
                painter.fillRect(QRectF(x * cell + cell * 0.3, y * cell + cell * 0.3, cell * 0.45, cell * 0.45),
                                 Qt::transparent);
    }
    for (auto _ : state) benchmark::DoNotOptimize(MeshData::makeExtrudedPicture(picture, 0.15f));
    // The argument is holes per side, so 5, 10 and 20 give 25, 100 and 400 holes, four times as
    // many at each step.
    state.counters["holes"] = double(holes * holes);
}
BENCHMARK(BM_ExtrudedPictureWithHoles)->Arg(5)->Arg(10)->Arg(20)->Unit(benchmark::kMillisecond);

void BM_InflatedPicture180(benchmark::State& state) {
    const QImage picture = makeBenchPicture(1024);
    for (auto _ : state) benchmark::DoNotOptimize(MeshData::makeInflatedPicture(picture, 180, 0.5f));
}
BENCHMARK(BM_InflatedPicture180)->Unit(benchmark::kMillisecond);

void BM_Crown(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(MeshData::makePrimitive(Primitive3D::crown));
}
BENCHMARK(BM_Crown)->Unit(benchmark::kMillisecond);

// A 317 × 317 grid of quads split into triangles: about 200 k triangles, no normals.
const std::filesystem::path& gridModel() {
    static const std::filesystem::path file = [] {
        const std::filesystem::path path = std::filesystem::temp_directory_path() / "pelmora-bench-grid.obj";
        // The stream closes when the lambda returns, so the file is complete before a loader gets
        // its path.
        std::ofstream out(path);
        const int n = 317;
        // Points run to n inclusive, one more than the quads: 318 × 318 = 101,124 points for
        // 100,489 quads, or 200,978 triangles. The heights vary from 0 to 0.016, so the grid isn't
        // flat; x = 1, y = 1 gives 20 % 17 = 3, a height of 0.003.
        for (int y = 0; y <= n; ++y)
            for (int x = 0; x <= n; ++x)
                out << "v " << x * 0.01 << ' ' << y * 0.01 << ' ' << ((x * 7 + y * 13) % 17) * 0.001 << '\n';
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) {
                // OBJ counts vertices from 1, hence the + 1. The first quad has a = 1, b = 2, c =
                // 319 and d = 320, and is written as the triangles 1 2 320 and 1 320 319, both
                // wound the same way round.
                const int a = y * (n + 1) + x + 1, b = a + 1, c = a + n + 1, d = c + 1;
                out << "f " << a << ' ' << b << ' ' << d << "\nf " << a << ' ' << d << ' ' << c << '\n';
            }
        return path;
    }();
    return file;
}

void BM_LoadModel200kTriangles(benchmark::State& state) {
    const std::filesystem::path& file = gridModel();  // written before the clock starts
    for (auto _ : state) benchmark::DoNotOptimize(MeshData::loadModel(file));
}
BENCHMARK(BM_LoadModel200kTriangles)->Unit(benchmark::kMillisecond);

void BM_AssimpImport200kTriangles(benchmark::State& state) {
    const std::filesystem::path& file = gridModel();
    for (auto _ : state) {
        // The importer owns the scene it returns and frees it at the end of the iteration, so that
        // is timed as well.
        Assimp::Importer importer;
        // Used by the sort step below: points and lines are dropped, leaving triangle meshes.
        importer.SetPropertyInteger(AI_CONFIG_PP_SBP_REMOVE, aiPrimitiveType_POINT | aiPrimitiveType_LINE);
        // Edges where faces meet at more than 60 degrees stay sharp when normals are made.
        importer.SetPropertyFloat(AI_CONFIG_PP_GSN_MAX_SMOOTHING_ANGLE, 60.0f);
        const aiScene* scene = importer.ReadFile(file.string(),
                                                 aiProcess_Triangulate | aiProcess_SortByPType |
                                                     aiProcess_GenSmoothNormals |
                                                     aiProcess_ValidateDataStructure);
        benchmark::DoNotOptimize(scene);
    }
}
BENCHMARK(BM_AssimpImport200kTriangles)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // Qt picks its platform while the application is constructed, so this has to come first;
    // offscreen needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
