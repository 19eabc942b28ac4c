/*
 * Makes solids from the opaque areas of a picture. alphaMask() reduces the picture to a small grid
 * of set and clear cells with y growing upwards, and both builders start from it. One path traces
 * the mask into contours and extrudes them. The other raises a front and a back sheet over the
 * grid, higher the further a cell lies from the silhouette's edge. Both textured results keep uv
 * over the full picture, so its pixels land where the mask found them.
 */
#include <algorithm>
#include <cmath>
#include <vector>

#include "scene3d/MeshData.h"

namespace pelmora {

namespace {

// Corner cutting: every point becomes two, a quarter of the way along each of its edges.
Contour cutCorners(const Contour& p) {
    Contour out;
    out.reserve(p.size() * 2);
    for (std::size_t j = 0; j < p.size(); ++j) {
        const Point2 a = p[j], b = p[(j + 1) % p.size()];
        // An edge from (0, 0) to (4, 0) yields (1, 0) and (3, 0). The order of points is kept, and
        // with it the sign of the area that tells holes from silhouettes.
        out.push_back(a * 0.75f + b * 0.25f);
        out.push_back(a * 0.25f + b * 0.75f);
    }
    return out;
}

}  // namespace

AlphaMask MeshData::alphaMask(const QImage& picture, int resolution) {
    AlphaMask mask;
    const int w = picture.width(), h = picture.height();
    // A picture without pixels yields a clear 2 by 2 mask, so callers can divide by its sides.
    if (w <= 0 || h <= 0) {
        mask.width = mask.height = 2;
        mask.cells.assign(4, 0);
        return mask;
    }
    // The longer side becomes `resolution` cells: 640 by 200 at 320 gives 320 by 100. The floor of
    // 2 keeps very thin pictures from losing a side, as 1000 by 2 would otherwise truncate to 0
    // rows.
    const double s = double(resolution) / std::max(w, h);
    mask.width = std::max(int(std::trunc(w * s)), 2);
    mask.height = std::max(int(std::trunc(h * s)), 2);
    // A picture without an alpha channel turns opaque in the first conversion, so its whole mask
    // is set.
    const QImage alpha = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied)
                             .scaled(mask.width, mask.height, Qt::IgnoreAspectRatio,
                                     Qt::SmoothTransformation)
                             .convertToFormat(QImage::Format_Alpha8);
    mask.cells.assign(std::size_t(mask.width) * mask.height, 0);
    for (int y = 0; y < mask.height; ++y) {
        // Row 0 of the mask is the bottom of the picture.
        const uchar* row = alpha.constScanLine(mask.height - 1 - y);
        // Alpha 111 and above, roughly 44% of 255, counts as solid.
        for (int x = 0; x < mask.width; ++x)
            mask.cells[std::size_t(y) * mask.width + x] = row[x] > 110 ? 1 : 0;
    }
    return mask;
}

MeshData::TracedOutlines MeshData::traceOutlines(const QImage& picture, int resolution) {
    const AlphaMask mask = alphaMask(picture, resolution);
    TracedOutlines out{{}, mask.width, mask.height};
    for (const Contour& raw : Polygon2D::traceMask(mask)) {
        Contour contour = cutCorners(Polygon2D::simplify(raw, 1.0f));
        // Specks of a few cells are dropped.
        if (contour.size() >= 3 && std::fabs(Polygon2D::signedArea(contour)) > 6)
            out.contours.push_back(std::move(contour));
    }
    // Corner cutting rounds a silhouette's corners off; a hole that lay in such a corner is then
    // inside no silhouette, and extruding it would fill it in as a solid of its own.
    std::vector<Contour> kept;
    for (const Contour& contour : out.contours) {
        // A negative area marks a hole. It is kept once a silhouette contains its first point;
        // silhouettes start as non-orphans and are always kept.
        bool orphan = Polygon2D::signedArea(contour) < 0;
        for (const Contour& other : out.contours)
            if (orphan && Polygon2D::signedArea(other) > 0 &&
                Polygon2D::containsEvenOdd(other, contour.front()))
                orphan = false;
        if (!orphan) kept.push_back(contour);
    }
    out.contours = std::move(kept);
    return out;
}

MeshData MeshData::makeExtrudedPicture(const QImage& picture, float depth) {
    const TracedOutlines traced = traceOutlines(picture, 320);
    // With nothing to trace, the result is a thin square plate, visible from both sides and
    // without the picture as its texture.
    if (traced.contours.empty()) {
        MeshData plate = makeRoundedBox(1, {1, 1, 0.002f}, 0.0005f);
        plate.doubleSided = true;
        return plate;
    }
    // The contours are measured in mask cells, so depth and bevel are scaled to cells as well, and
    // fit() later brings everything down together. Depth 0.1 on 320 cells is 32; a silhouette
    // spanning all 320 ends up 0.1 deep, one spanning 160 ends up 0.2 deep.
    const float s = float(std::max(traced.width, traced.height));
    MeshData mesh = extrudePath(traced.contours, Rect{0, 0, double(traced.width), double(traced.height)},
                                depth * s, 0.012f * s);
    mesh.fit(1);
    mesh.texture = picture;
    return mesh;
}

MeshData MeshData::makeInflatedPicture(const QImage& picture, int resolution, float depth) {
    const AlphaMask mask = alphaMask(picture, resolution);
    const int w = mask.width, h = mask.height;
    const float s = float(std::max(w, h));
    const std::vector<float> dist = Polygon2D::distanceField(mask);
    const float largest = dist.empty() ? 0 : *std::max_element(dist.begin(), dist.end());
    // Full height is reached at 85% of the greatest distance, which leaves a flat top; the floor
    // of 1 avoids dividing by zero on a clear mask.
    const float reach = 0.85f * std::max(largest, 1.0f);

    // Heights belong to cell corners, hence one more per row and column than there are cells.
    std::vector<float> heights(std::size_t(w + 1) * (h + 1));
    for (int y = 0; y <= h; ++y)
        for (int x = 0; x <= w; ++x) {
            float sum = 0;
            for (int cy = y - 1; cy <= y; ++cy)
                for (int cx = x - 1; cx <= x; ++cx)
                    if (cx >= 0 && cy >= 0 && cx < w && cy < h) sum += dist[std::size_t(cy) * w + cx];
            // The mean of the four cells around the corner. Cells beyond the picture add nothing
            // but still count in the 0.25, so the surface sinks towards the border.
            const float t = std::min(0.25f * sum / reach, 1.0f);
            // A quarter-circle profile: t = 0, 0.5 and 1 give 0, 0.87 and 1, steep at the rim and
            // level at the top. After the division by s, the highest point lies at 0.175 times
            // depth.
            heights[std::size_t(y) * (w + 1) + x] =
                s * std::sqrt(std::max(1 - (1 - t) * (1 - t), 0.0f)) * depth * 0.5f * 0.35f;
        }
    auto heightAt = [&](int x, int y) {
        // Clamping lets the normals below ask for neighbours past the border.
        x = std::clamp(x, 0, w);
        y = std::clamp(y, 0, h);
        return heights[std::size_t(y) * (w + 1) + x];
    };
    auto near = [&](int x, int y) {
        for (int cy = y - 1; cy <= y; ++cy)
            for (int cx = x - 1; cx <= x; ++cx)
                if (cx >= 0 && cy >= 0 && mask.isSet(cx, cy)) return true;
        return false;
    };

    MeshData mesh;
    std::vector<std::int64_t> corner(std::size_t(w + 1) * (h + 1));
    for (float side : {1.0f, -1.0f}) {
        // Clearing the slots gives the back sheet its own vertices, since its normals and heights
        // are opposite. Within a sheet, -1 means not made yet, and cells share the corners they
        // have in common.
        std::fill(corner.begin(), corner.end(), -1);
        auto vertexAt = [&](int cx, int cy) {
            std::int64_t& slot = corner[std::size_t(cy) * (w + 1) + cx];
            if (slot < 0) {
                slot = std::int64_t(mesh.vertices.size());
                Vertex3D v;
                v.position = {(float(cx) - float(w) / 2) / s, (float(cy) - float(h) / 2) / s,
                              side * heightAt(cx, cy) / s};
                // The slope comes from the neighbours on both sides, two cells apart, which is why
                // z is 2. Only z changes sign for the back: the mirrored sheet leans outwards in
                // the same x and y directions.
                v.normal = normalize(Vector3{-(heightAt(cx + 1, cy) - heightAt(cx - 1, cy)),
                                             -(heightAt(cx, cy + 1) - heightAt(cx, cy - 1)), 2 * side});
                v.uv = {float(cx) / float(w), 1 - float(cy) / float(h)};
                mesh.vertices.push_back(v);
            }
            return std::uint32_t(slot);
        };
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                if (!near(x, y)) continue;
                const std::uint32_t a = vertexAt(x, y), b = vertexAt(x + 1, y),
                                    c = vertexAt(x, y + 1), e = vertexAt(x + 1, y + 1);
                if (side > 0)
                    mesh.indices.insert(mesh.indices.end(), {a, b, e, a, e, c});
                else
                    mesh.indices.insert(mesh.indices.end(), {a, e, b, a, c, e});
            }
    }
    if (mesh.indices.empty()) return MeshData{};
    mesh.texture = picture;
    // The sheets consist of whole cells and extend over clear cells next to set ones, so the alpha
    // cutoff is switched on.
    mesh.alphaCutoff = 0.45f;
    return mesh;
}

}  // namespace pelmora
