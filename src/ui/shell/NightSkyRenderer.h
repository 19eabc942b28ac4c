#pragma once
// Pictures of a starry night with a glowing Milky Way, drawn on the GPU from a small
// description of the sky and read back as premultiplied pictures: one finished picture for a
// still backdrop, or a base picture and the bright stars cut out one by one for the live
// backdrop to animate. The shaders are GLSL in the resource "Shaders/NightSky", compiled once
// per entry point; where there is no GPU context, no shader or a size out of range, the answer
// is no picture. Main thread.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QImage>
#include <QRectF>
#include <QSizeF>

#include "platform/core/CostCache.h"

namespace pelmora {

class GpuContext;

class NightSkyRenderer {
public:
    struct Sky {
        std::uint32_t seed = 7;
        float intensity = 1;
        float milkyWay = 1;
        float twinkle = 1;  // for the live view only: not part of any picture
        std::array<float, 2> bandAnchor{760, 330};
        bool operator==(const Sky&) const = default;
    };

    // One tier of stars, as the star shader reads it (std140, 40 bytes).
    struct Grid {
        float cell = 0;
        float presence = 0;
        float bandBoost = 0;
        float lo = 0;
        float hi = 0;
        std::uint32_t index = 0;
        std::uint32_t columns = 0;
        float reach = 0;
        std::int32_t firstCell[2] = {0, 0};
    };

    // The parameters every shader reads (std140, 40 bytes).
    struct Uniforms {
        float scale = 1;
        float zero0 = 0;
        float intensity = 1;
        float zero1 = 0;
        float milkyWay = 1;
        std::uint32_t seed = 0;
        float bandAnchor[2] = {0, 0};
        float size[2] = {0, 0};
    };

    struct Sprite {
        QRectF frame;  // points, from the picture's top-left
        QImage image;  // its own pixels
    };

    struct Layers {
        QImage base;
        std::vector<Sprite> sprites;
    };

    // One tier's draw: the grid with its columns and first cell set, and the instance count.
    struct TierDraw {
        Grid grid;
        int rows = 0;
        long long instances = 0;
    };

    static constexpr std::size_t stillsCost = 25165824;  // 24 MiB
    static constexpr int largestSide = 8192;

    // The four tiers: small faint stars first, large bright ones last.
    static const std::array<Grid, 4>& grids();
    // The draws of tiers [first, end) over a picture of `size` points.
    static std::vector<TierDraw> planTiers(QSizeF size, int first, int end);
    // Pixel sides of a picture: each side × scale rounded half away from zero; none when a side
    // is below 1 or above 8192 pixels, or not finite.
    static std::optional<QSize> pixelSize(QSizeF size, double scale);

    // The shader source of the application's resources.
    static std::optional<std::string> loadSource();
    // The process's renderer, on the shared GPU context and the resource's source.
    static NightSkyRenderer& shared();

    NightSkyRenderer(GpuContext* gpu, std::function<std::optional<std::string>()> source);
    ~NightSkyRenderer();
    NightSkyRenderer(const NightSkyRenderer&) = delete;
    NightSkyRenderer& operator=(const NightSkyRenderer&) = delete;

    // The picture of tiers [firstTier, endTier), with the Milky Way when asked (and the sky has
    // one), looked up in and kept in the stills cache when asked.
    std::optional<QImage> image(const Sky& sky, QSizeF size, double scale, int firstTier,
                                int endTier, bool milkyWay, bool useCache);
    // The live backdrop's base (tiers 0 and 1 with the Milky Way) and the bright stars of tiers 2
    // and 3 cut out.
    std::optional<Layers> layers(QSizeF size, double scale, const Sky& sky);

    // The bright stars of a picture: 8 × 8 pixel blocks holding a pixel of alpha 4 or more,
    // joined with their eight neighbours, each group's rectangle cut out as its own picture.
    static std::vector<Sprite> cutSprites(const QImage& picture, double scale);

    // How many Milky Way passes were drawn (a sky without one draws none).
    int milkyWayPasses() const { return milkyWayPasses_; }
    // How many pictures were drawn (cache hits draw none).
    int drawnPictures() const { return drawn_; }

private:
    struct Programs;
    bool ensurePrograms();

    GpuContext* gpu_;
    std::function<std::optional<std::string>()> source_;
    std::unique_ptr<Programs> programs_;
    bool failed_ = false;
    bool tried_ = false;
    CostCache<std::string, QImage> stills_{{stillsCost, 0}};
    int milkyWayPasses_ = 0;
    int drawn_ = 0;
};

static_assert(sizeof(NightSkyRenderer::Grid) == 40);
static_assert(offsetof(NightSkyRenderer::Grid, index) == 20);
static_assert(offsetof(NightSkyRenderer::Grid, reach) == 28);
static_assert(offsetof(NightSkyRenderer::Grid, firstCell) == 32);
static_assert(sizeof(NightSkyRenderer::Uniforms) == 40);
static_assert(offsetof(NightSkyRenderer::Uniforms, seed) == 20);
static_assert(offsetof(NightSkyRenderer::Uniforms, bandAnchor) == 24);
static_assert(offsetof(NightSkyRenderer::Uniforms, size) == 32);

}  // namespace pelmora
