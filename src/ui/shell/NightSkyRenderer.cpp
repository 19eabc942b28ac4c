/*
 * Draws the sky with OpenGL and reads it back as a QImage. image() renders the Milky Way into a
 * small float buffer, adds its glow and then the tiers of stars onto a transparent sRGB target,
 * and can keep the result in a cache. layers() calls it twice, once for the base and once for the
 * bright stars, which cutSprites() separates into small pictures. The GL programs are built on
 * first need by ensurePrograms(), and the context has to be current before a GL call is made.
 */
#include "ui/shell/NightSkyRenderer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include <QFile>

#include <fmt/format.h>

#include "platform/gpu/GpuContext.h"

namespace pelmora {

// Owns the GL names. 0 means not created, so a half-built set can be destroyed too; the context
// has to be current when that happens.
struct NightSkyRenderer::Programs {
    GLuint milky = 0, glow = 0, stars = 0;
    GLuint vertexArray = 0;
    GLuint uniforms = 0, grid = 0, texel = 0;  // uniform buffers
    ~Programs() {
        for (GLuint program : {milky, glow, stars})
            if (program) glDeleteProgram(program);
        if (vertexArray) glDeleteVertexArrays(1, &vertexArray);
        for (GLuint buffer : {uniforms, grid, texel})
            if (buffer) glDeleteBuffers(1, &buffer);
    }
};

namespace {

constexpr GLuint uniformsBinding = 0, gridBinding = 1, texelBinding = 2;

// Version 3.30 shaders cannot name a block's binding point themselves, so it is set here, once per
// program. A program that lacks the block is passed over, as the same three names are tried on
// each.
void bindBlock(GLuint program, const char* name, GLuint binding) {
    const GLuint index = glGetUniformBlockIndex(program, name);
    if (index != GL_INVALID_INDEX) glUniformBlockBinding(program, index, binding);
}

GLuint makeUniformBuffer(GLuint binding) {
    GLuint buffer = 0;
    glGenBuffers(1, &buffer);
    glBindBuffer(GL_UNIFORM_BUFFER, buffer);
    // Blocks may be rounded up to 48 bytes by the driver.
    glBufferData(GL_UNIFORM_BUFFER, 64, nullptr, GL_DYNAMIC_DRAW);
    glBindBufferBase(GL_UNIFORM_BUFFER, binding, buffer);
    return buffer;
}

// Overwrites the start of the buffer. `bytes` may not exceed the 64 given in makeUniformBuffer(),
// or GL refuses the write.
void upload(GLuint buffer, const void* data, std::size_t bytes) {
    glBindBuffer(GL_UNIFORM_BUFFER, buffer);
    glBufferSubData(GL_UNIFORM_BUFFER, 0, static_cast<GLsizeiptr>(bytes), data);
}

std::string stillKey(const NightSkyRenderer::Sky& sky, QSize pixels, double scale, int first,
                     int end, bool milkyWay) {
    // `twinkle` is left out because the drawing does not use it. Whatever else comes to affect the
    // picture belongs in the key, or the cache would hand out the wrong one.
    return fmt::format("{}\u00d7{} {} {} {} {} {} {} {}..<{} {}", pixels.width(), pixels.height(),
                       scale, sky.seed, sky.intensity, sky.milkyWay, sky.bandAnchor[0],
                       sky.bandAnchor[1], first, end, milkyWay ? "true" : "false");
}

}  // namespace

const std::array<NightSkyRenderer::Grid, 4>& NightSkyRenderer::grids() {
    static const std::array<Grid, 4> table{{
        {7, 0.66f, 0.45f, 0.008f, 0.07f, 0, 0, 5, {0, 0}},
        {34, 0.53f, 0.8f, 0.07f, 0.25f, 1, 0, 10, {0, 0}},
        {90, 0.71f, 0.3f, 0.25f, 1.0f, 2, 0, 34, {0, 0}},
        {260, 0.79f, 0.0f, 1.0f, 6.0f, 3, 0, 90, {0, 0}},
    }};
    return table;
}

// Works out which cells of each tier can touch the canvas, widened by the tier's reach on every
// side. With a cell of 90, a reach of 34 and a width of 900, columns run from floor(-34 / 90) = -1
// to floor(934 / 90) = 10, which makes 12.
std::vector<NightSkyRenderer::TierDraw> NightSkyRenderer::planTiers(QSizeF size, int first, int end) {
    std::vector<TierDraw> draws;
    for (int tier = std::max(0, first); tier < std::min(4, end); ++tier) {
        Grid grid = grids()[tier];
        const int start = static_cast<int>(std::floor(-grid.reach / grid.cell));
        const int lastColumn = static_cast<int>(std::floor((grid.reach + size.width()) / grid.cell));
        const int lastRow = static_cast<int>(std::floor((grid.reach + size.height()) / grid.cell));
        grid.columns = static_cast<std::uint32_t>(lastColumn - start + 1);
        grid.firstCell[0] = grid.firstCell[1] = start;
        TierDraw draw;
        draw.grid = grid;
        draw.rows = lastRow - start + 1;
        draw.instances = static_cast<long long>(grid.columns) * draw.rows;
        draws.push_back(draw);
    }
    return draws;
}

std::optional<QSize> NightSkyRenderer::pixelSize(QSizeF size, double scale) {
    const double w = scale * size.width(), h = scale * size.height();
    if (!std::isfinite(w) || !std::isfinite(h)) return std::nullopt;
    const double pw = std::round(w), ph = std::round(h);  // halves away from zero
    // Compared while still floating-point, since casting a value beyond int's range is undefined.
    // A side of 100.5 has become 101 here; one of 0.4 has become 0 and is refused.
    if (pw < 1 || ph < 1 || pw > largestSide || ph > largestSide) return std::nullopt;
    return QSize(static_cast<int>(pw), static_cast<int>(ph));
}

std::optional<std::string> NightSkyRenderer::loadSource() {
    QFile file(QStringLiteral(":/Shaders/NightSky"));
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    return file.readAll().toStdString();
}

NightSkyRenderer& NightSkyRenderer::shared() {
    static NightSkyRenderer renderer(GpuContext::shared(), &NightSkyRenderer::loadSource);
    return renderer;
}

NightSkyRenderer::NightSkyRenderer(GpuContext* gpu,
                                   std::function<std::optional<std::string>()> source)
    : gpu_(gpu), source_(std::move(source)) {}

NightSkyRenderer::~NightSkyRenderer() {
    // The deletes in ~Programs need a current context; release() gives the object up without
    // running them.
    if (programs_ && gpu_ && gpu_->makeCurrent()) programs_.reset();
    else programs_.release();  // no context to delete them in: the process is ending
}

bool NightSkyRenderer::ensurePrograms() {
    if (programs_) return true;
    if (tried_) return false;
    // Set before anything can fail: a missing context, source or program is final for this
    // renderer, and the message below is printed at most once.
    tried_ = true;
    if (!gpu_ || !gpu_->makeCurrent()) return false;
    const std::optional<std::string> source = source_ ? source_() : std::nullopt;
    if (!source) return false;
    const auto stage = [&](const char* entry) {
        return std::string("#version 330 core\n#define ") + entry + " 1\n#line 1\n" + *source;
    };
    auto programs = std::make_unique<Programs>();
    std::string log;
    const auto build = [&](const char* vertex, const char* fragment, GLuint& out) {
        const auto program = GpuContext::buildProgram(stage(vertex), stage(fragment), log);
        if (!program) return false;
        out = *program;
        bindBlock(out, "Uniforms", uniformsBinding);
        bindBlock(out, "Grid", gridBinding);
        bindBlock(out, "Texel", texelBinding);
        return true;
    };
    // Stops at the first failure; the programs built so far are deleted on return, while the
    // context is still current.
    if (!build("SKY_VERTEX", "MILKY_FRAGMENT", programs->milky) ||
        !build("SKY_VERTEX", "GLOW_FRAGMENT", programs->glow) ||
        !build("STAR_VERTEX", "STAR_FRAGMENT", programs->stars)) {
        // One line, whatever the compiler's log holds.
        std::string line = log;
        std::replace(line.begin(), line.end(), '\n', ' ');
        while (!line.empty() && line.back() == ' ') line.pop_back();
        std::fprintf(stdout, "NightSky: %s\n", line.c_str());
        std::fflush(stdout);
        failed_ = true;
        return false;
    }
    // The core profile needs a bound vertex array for every draw, even though no vertex attributes
    // are fed in here.
    glGenVertexArrays(1, &programs->vertexArray);
    programs->uniforms = makeUniformBuffer(uniformsBinding);
    programs->grid = makeUniformBuffer(gridBinding);
    programs->texel = makeUniformBuffer(texelBinding);
    programs_ = std::move(programs);
    return true;
}

// The tiers run from `firstTier` up to but not including `endTier`. The cache is tried before the
// GPU is touched; an unusable size or a failed step gives none.
std::optional<QImage> NightSkyRenderer::image(const Sky& sky, QSizeF size, double scale,
                                              int firstTier, int endTier, bool milkyWay,
                                              bool useCache) {
    const std::optional<QSize> pixels = pixelSize(size, scale);
    if (!pixels) return std::nullopt;
    const std::string key = stillKey(sky, *pixels, scale, firstTier, endTier, milkyWay);
    if (useCache)
        if (auto kept = stills_.get(key)) return kept;
    // ensurePrograms() returns early once the programs exist, without making the context current,
    // so that is done here. `gpu_` cannot be null after it succeeds.
    if (!ensurePrograms() || !gpu_->makeCurrent()) return std::nullopt;

    auto target = GpuContext::makeFramebuffer(*pixels, GpuContext::Target::srgba8);
    if (!target) return std::nullopt;
    Uniforms uniforms;
    uniforms.scale = static_cast<float>(scale);
    uniforms.intensity = sky.intensity;
    uniforms.milkyWay = sky.milkyWay;
    uniforms.seed = sky.seed;
    uniforms.bandAnchor[0] = sky.bandAnchor[0];
    uniforms.bandAnchor[1] = sky.bandAnchor[1];
    uniforms.size[0] = static_cast<float>(size.width());
    uniforms.size[1] = static_cast<float>(size.height());
    upload(programs_->uniforms, &uniforms, sizeof uniforms);
    glBindVertexArray(programs_->vertexArray);

    // The Milky Way at a quarter of the resolution.
    std::optional<GpuContext::Framebuffer> milky;
    if (milkyWay && sky.milkyWay > 0) {
        const QSize quarter(std::max(1, static_cast<int>(std::ceil(pixels->width() * 0.25))),
                            std::max(1, static_cast<int>(std::ceil(pixels->height() * 0.25))));
        milky = GpuContext::makeFramebuffer(quarter, GpuContext::Target::rgba16f);
        // If the small buffer cannot be made, the picture goes on without the Milky Way instead of
        // failing.
        if (milky) {
            // The logical size of one small pixel: a width of 1480 at scale 2 is 2960 pixels, a
            // quarter is 740, and 1480 / 740 = 2.
            const float texel[2] = {static_cast<float>(size.width() / quarter.width()),
                                    static_cast<float>(size.height() / quarter.height())};
            upload(programs_->texel, texel, sizeof texel);
            glBindFramebuffer(GL_FRAMEBUFFER, milky->framebuffer);
            glViewport(0, 0, quarter.width(), quarter.height());
            // Blending is still on from an earlier picture, and this buffer is not cleared, so the
            // pass has to overwrite what it holds.
            glDisable(GL_BLEND);
            glDisable(GL_FRAMEBUFFER_SRGB);
            glUseProgram(programs_->milky);
            glDrawArrays(GL_TRIANGLES, 0, 3);
            ++milkyWayPasses_;
        }
    }

    glBindFramebuffer(GL_FRAMEBUFFER, target->framebuffer);
    glViewport(0, 0, pixels->width(), pixels->height());
    // With this on, GL blends in linear light and encodes to sRGB as it stores.
    glEnable(GL_FRAMEBUFFER_SRGB);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE);
    glBlendEquation(GL_FUNC_ADD);
    if (milky) {
        glUseProgram(programs_->glow);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, milky->texture);
        glUniform1i(glGetUniformLocation(programs_->glow, "milky"), 0);
        glDrawArrays(GL_TRIANGLES, 0, 3);
    }
    glUseProgram(programs_->stars);
    for (const TierDraw& draw : planTiers(size, firstTier, endTier)) {
        // GL keeps its commands in order, so each tier is drawn with its own grid although they
        // share one buffer.
        upload(programs_->grid, &draw.grid, sizeof draw.grid);
        glDrawArraysInstanced(GL_TRIANGLE_STRIP, 0, 4, static_cast<GLsizei>(draw.instances));
    }
    QImage picture = GpuContext::readBack(*target);
    target->release();
    if (milky) milky->release();
    glDisable(GL_FRAMEBUFFER_SRGB);
    if (picture.isNull()) return std::nullopt;
    ++drawn_;
    if (useCache)
        stills_.put(key, picture,
                    static_cast<std::size_t>(pixels->width()) * pixels->height() * 4);
    return picture;
}

std::optional<NightSkyRenderer::Layers> NightSkyRenderer::layers(QSizeF size, double scale,
                                                                 const Sky& sky) {
    // Tiers 0 and 1 with the Milky Way form the base, 2 and 3 the stars that are drawn one by one.
    // It is both or nothing, and neither goes through the cache.
    std::optional<QImage> base = image(sky, size, scale, 0, 2, true, false);
    if (!base) return std::nullopt;
    const std::optional<QImage> stars = image(sky, size, scale, 2, 4, false, false);
    if (!stars) return std::nullopt;
    return Layers{std::move(*base), cutSprites(*stars, scale)};
}

// Marks the 8 × 8 blocks that hold light, flood-fills touching blocks into groups and cuts out
// each group's bounding box. Sprites come in the order their first block is met, row by row;
// NightSkyView::build() derives a star's pulse from that index.
std::vector<NightSkyRenderer::Sprite> NightSkyRenderer::cutSprites(const QImage& source,
                                                                   double scale) {
    std::vector<Sprite> sprites;
    if (source.isNull() || source.depth() != 32 || !(scale > 0)) return sprites;
    const QImage picture = source.format() == QImage::Format_ARGB32_Premultiplied
                               ? source
                               : source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int w = picture.width(), h = picture.height();
    // Rounded up so that a partial block at the right or bottom edge counts: 1481 pixels make 186.
    const int columns = (w + 7) / 8, rows = (h + 7) / 8;
    std::vector<char> occupied(static_cast<std::size_t>(columns) * rows, 0);
    for (int by = 0; by < rows; ++by)
        for (int bx = 0; bx < columns; ++bx) {
            // One pixel with an alpha of 4 or more lights the block; fainter traces do not join
            // stars together.
            bool lit = false;
            for (int y = by * 8; y < std::min(h, by * 8 + 8) && !lit; ++y) {
                const auto* row = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
                for (int x = bx * 8; x < std::min(w, bx * 8 + 8); ++x)
                    if (qAlpha(row[x]) >= 4) {
                        lit = true;
                        break;
                    }
            }
            occupied[static_cast<std::size_t>(by) * columns + bx] = lit;
        }
    std::vector<char> taken(occupied.size(), 0);
    std::vector<std::pair<int, int>> stack;
    for (int by = 0; by < rows; ++by)
        for (int bx = 0; bx < columns; ++bx) {
            const std::size_t at = static_cast<std::size_t>(by) * columns + bx;
            if (!occupied[at] || taken[at]) continue;
            int minX = bx, maxX = bx, minY = by, maxY = by;
            taken[at] = 1;
            stack.assign(1, {bx, by});
            while (!stack.empty()) {
                const auto [cx, cy] = stack.back();
                stack.pop_back();
                minX = std::min(minX, cx), maxX = std::max(maxX, cx);
                minY = std::min(minY, cy), maxY = std::max(maxY, cy);
                // Diagonal neighbours count too, so a glow whose blocks meet only at corners stays
                // whole.
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        const int nx = cx + dx, ny = cy + dy;
                        if (nx < 0 || ny < 0 || nx >= columns || ny >= rows) continue;
                        const std::size_t n = static_cast<std::size_t>(ny) * columns + nx;
                        if (occupied[n] && !taken[n]) {
                            taken[n] = 1;
                            stack.emplace_back(nx, ny);
                        }
                    }
            }
            // Blocks 2 to 3 give pixels 16 to 31; in a picture 30 wide the cut ends at 29.
            const QRect cut = QRect(minX * 8, minY * 8, (maxX - minX + 1) * 8, (maxY - minY + 1) * 8)
                                  .intersected(picture.rect());
            QImage own = picture.copy(cut);
            if (own.isNull()) continue;
            own.detach();
            // Back to logical units: pixel 16 at scale 2 lies at 8.
            sprites.push_back({QRectF(cut.x() / scale, cut.y() / scale, cut.width() / scale,
                                      cut.height() / scale),
                               std::move(own)});
        }
    return sprites;
}

}  // namespace pelmora
