/*
 * Renders a 3D scene to a bitmap in a GPU context of its own, one frame at a time under a lock. A
 * frame first gathers the visible objects with their meshes and matrices, then turns them into a
 * list of draw operations and uniform records, and only then uploads the records and runs the
 * list. The order of that list is the drawing order: shadows, opaque objects, then see-through
 * ones. Working lists and the render target are kept between frames for reuse. A set-up failure is
 * remembered as text and makes later renders return none.
 */
#include "render/Renderer3D.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

#include "platform/gpu/GpuContext.h"
#include "platform/gpu/GpuTargets.h"
#include "render/Shading3D.h"
#include "scene3d/SceneAnimation.h"

namespace pelmora {

// Zero means not built, which is how the destructor knows which programs to delete.
struct Renderer3D::Programs {
    GLuint main = 0;
    GLuint outline = 0;
    GLuint shadow = 0;
};

namespace {

enum class CullMode3D { none, front, back };
enum class DrawKind3D { shadow, outline, surface };

// One draw call, recorded before any drawing starts. `start` and `count` are in indices, `record`
// is a position in the frame's uniform records, and `mesh` stays null for shadows, which use no
// mesh.
struct DrawOp3D {
    DrawKind3D kind = DrawKind3D::surface;
    const Renderer3D::GPUMesh* mesh = nullptr;
    int start = 0;
    int count = 0;
    GLuint texture = 0;
    CullMode3D cull = CullMode3D::back;
    bool depthWrite = true;
    std::size_t record = 0;
};

// `o` points into the caller's scene and is valid only during the render call. The shared pointer
// keeps the mesh alive for the frame, which the raw mesh pointers in the draw list rely on.
// `depth` is the distance from the eye to the object's origin, not to its nearest surface.
struct FrameItem3D {
    const Object3D* o = nullptr;
    std::shared_ptr<Renderer3D::GPUMesh> mesh;
    Matrix4 m;
    float depth = 0;
};

// All eight corners are needed because a rotated box has to be measured again: its transformed min
// and max corners alone no longer bound it.
std::array<Vector3, 8> boundCorners(const MeshData::Bounds& b) {
    return {Vector3{b.min.x, b.min.y, b.min.z}, Vector3{b.max.x, b.min.y, b.min.z},
            Vector3{b.min.x, b.max.y, b.min.z}, Vector3{b.max.x, b.max.y, b.min.z},
            Vector3{b.min.x, b.min.y, b.max.z}, Vector3{b.max.x, b.min.y, b.max.z},
            Vector3{b.min.x, b.max.y, b.max.z}, Vector3{b.max.x, b.max.y, b.max.z}};
}

ShadingVector colourOf(const RGBA& c) {
    return {float(c.r), float(c.g), float(c.b), 1};
}

// Ties the program to the binding points drawFrame uses: 1 for the frame block, 2 for the object
// block, and texture unit 0. A program that lacks one of them is accepted as it is.
std::optional<GLuint> buildShadingProgram(ShadingProgram which, std::string& log) {
    const std::optional<GLuint> program = GpuContext::buildProgram(
        makeVertexSource(which), makeFragmentSource(which), log);
    if (!program) return std::nullopt;
    const GLuint frameBlock = glGetUniformBlockIndex(*program, "Frame");
    if (frameBlock != GL_INVALID_INDEX) glUniformBlockBinding(*program, frameBlock, 1);
    const GLuint objectBlock = glGetUniformBlockIndex(*program, "Object");
    if (objectBlock != GL_INVALID_INDEX) glUniformBlockBinding(*program, objectBlock, 2);
    // glUniform1i writes to the program in use, so it has to be made current for a moment.
    glUseProgram(*program);
    const GLint texture = glGetUniformLocation(*program, "tex");
    if (texture >= 0) glUniform1i(texture, 0);
    glUseProgram(0);
    return program;
}

}  // namespace

// Lives as long as the renderer so that the lists keep their capacity from frame to frame. `order`
// holds positions in `items`, and each operation refers to `records` by position, so the lists
// belong together and are emptied together.
struct Renderer3D::FrameWork {
    std::vector<FrameItem3D> items;
    std::vector<std::size_t> order;
    std::vector<ObjectUniforms> records;
    std::vector<DrawOp3D> ops;
    std::vector<std::uint8_t> recordBytes;
};

Renderer3D::GPUMesh::~GPUMesh() {
    // The renderer's context is current: meshes are let go only under its lock and scope.
    for (Part& part : parts)
        if (part.texture) releaseTexture(*part.texture);
    if (texture) releaseTexture(*texture);
    if (vertexArray) glDeleteVertexArrays(1, &vertexArray);
    if (vertices) glDeleteBuffers(1, &vertices);
    if (indices) glDeleteBuffers(1, &indices);
}

namespace {
// Kept apart from shared() so that sharedIfMade() can look without creating a renderer, and with
// it a GPU context.
std::atomic<Renderer3D*>& sharedRendererSlot() {
    static std::atomic<Renderer3D*> renderer{nullptr};
    return renderer;
}
}  // namespace

Renderer3D& Renderer3D::shared() {
    static std::once_flag once;
    std::call_once(once, [] { sharedRendererSlot().store(new Renderer3D); });
    return *sharedRendererSlot().load();  // lives with the process
}

Renderer3D* Renderer3D::sharedIfMade() {
    return sharedRendererSlot().load();
}

// Does not throw for a missing GPU or a shader that fails to build: the reason goes into failure_,
// which renderBitmap checks before each frame.
Renderer3D::Renderer3D() : work_(std::make_unique<FrameWork>()) {
    context_ = GpuContext::makeIndependent();
    if (!context_) {
        failure_ = "No GPU";
        return;
    }
    GpuContext::CurrentScope current(*context_);
    if (!current) {
        context_.reset();
        failure_ = "No GPU";
        return;
    }
    auto programs = std::make_unique<Programs>();
    std::string log;
    // Built in the order main, outline, shadow; the first failure stops and says why.
    for (const auto& [which, slot] :
         {std::pair{ShadingProgram::main, &programs->main},
          std::pair{ShadingProgram::outline, &programs->outline},
          std::pair{ShadingProgram::shadow, &programs->shadow}}) {
        const std::optional<GLuint> built = buildShadingProgram(which, log);
        if (!built) {
            failure_ = log.empty() ? std::string("The 3D shaders could not be built.") : log;
            break;
        }
        *slot = *built;
    }
    // Handed over even after a failed build, so that the destructor can delete the programs that
    // were made.
    programs_ = std::move(programs);
    // llvmpipe's anisotropic filter walks the texels of the whole footprint, and it runs for
    // every fragment, textured or not: a face seen nearly edge on made frames take seconds.
    // Software rasterisers filter trilinearly.
    sampler_ = makeMipmapSampler(GpuContext::isSoftwareRasteriser(context_->renderer())
                                     ? 1.0f
                                     : kTextureAnisotropy);
    glGenVertexArrays(1, &shadowVertexArray_);
    glGenBuffers(2, uniformBuffers_);
    GLint alignment = 0;
    glGetIntegerv(GL_UNIFORM_BUFFER_OFFSET_ALIGNMENT, &alignment);
    if (alignment > 0) uniformAlignment_ = alignment;
    // An earlier shader message is kept, as it says more than this general one.
    if (!failure_ && (!sampler_ || !shadowVertexArray_ || !uniformBuffers_[0] || !uniformBuffers_[1]))
        failure_ = "The 3D renderer could not make its GPU objects.";
}

// The meshes, the frame's work and the target are let go by hand while the context is current,
// because the mesh destructor makes GL calls. Left to the member destructors, they would go after
// the scope had ended.
Renderer3D::~Renderer3D() {
    if (!context_) return;
    std::lock_guard lock(lock_);
    GpuContext::CurrentScope current(*context_);
    if (!current) return;  // the context goes with its objects
    meshes_.clear();
    meshOrder_.clear();
    work_.reset();
    target_.reset();
    if (programs_) {
        for (GLuint program : {programs_->main, programs_->outline, programs_->shadow})
            if (program) glDeleteProgram(program);
    }
    releaseSampler(sampler_);
    if (shadowVertexArray_) glDeleteVertexArrays(1, &shadowVertexArray_);
    glDeleteBuffers(2, uniformBuffers_);
}

std::optional<std::string> Renderer3D::failure() const {
    std::lock_guard lock(lock_);
    return failure_;
}

// Rounds before clamping: 0.4 becomes 2, 300.5 becomes 301 and 10000 becomes 8192. Sides are
// clamped separately, so an oversized request can change its proportions.
std::optional<Renderer3D::PixelSize> Renderer3D::makeTargetSize(double width, double height) {
    if (!std::isfinite(width) || !std::isfinite(height)) return std::nullopt;
    const auto side = [](double v) { return int(std::clamp(std::round(v), 2.0, 8192.0)); };
    return PixelSize{side(width), side(height)};
}

std::optional<Image> Renderer3D::render(const Scene3D& scene, const std::optional<Camera3D>& camera,
                                        const std::optional<Uuid>& selected, double time,
                                        double width, double height) {
    std::optional<QImage> bitmap = renderBitmap(scene, camera, selected, time, width, height);
    if (!bitmap) return std::nullopt;
    return Image::fromBitmap(*bitmap);
}

// The lock is held for the whole frame, since the context, the target and the working lists are
// shared by all callers. Concurrent renders therefore run one after another.
std::optional<QImage> Renderer3D::renderBitmap(const Scene3D& scene,
                                               const std::optional<Camera3D>& camera,
                                               const std::optional<Uuid>& selected, double time,
                                               double width, double height) {
    const std::optional<PixelSize> size = makeTargetSize(width, height);
    std::lock_guard lock(lock_);
    if (!size || !std::isfinite(time) || failure_ || !context_ || !programs_) return std::nullopt;
    GpuContext::CurrentScope current(*context_);
    if (!current) return std::nullopt;
    std::optional<QImage> picture = drawFrame(scene, camera.value_or(scene.camera), selected, time, *size);
    // Meshes of this frame let go of while the context is still current.
    work_->items.clear();
    return picture;
}

std::optional<QImage> Renderer3D::drawFrame(const Scene3D& scene, const Camera3D& camera,
                                            const std::optional<Uuid>& selected, double time,
                                            PixelSize size) {
    const int w = size.width, h = size.height;
    // Frames with more pixels than the limit are drawn with one sample per pixel.
    const int samples = (long long)w * h > kMultisampleLimit ? 1 : samples_;
    if (!target_ || target_->size() != QSize(w, h) || target_->samples() != samples) {
        // The old target is released before the new one is made, so the two are not held in memory
        // together. If making it fails, target_ stays empty and the next frame tries again.
        target_.reset();
        std::optional<MultisampleTarget> made = MultisampleTarget::make(QSize(w, h), samples);
        if (!made) return std::nullopt;
        target_ = std::make_unique<MultisampleTarget>(std::move(*made));
    }
    FrameWork& work = *work_;
    work.items.clear();
    work.records.clear();
    work.ops.clear();

    // Camera and projection: right-handed, near 0.05, far 200, depth 0 at the near plane.
    const CameraPose pose = evaluatePose(camera, time, scene.duration);
    const float aspect = float(w) / float(h);
    // The field of view is vertical and in degrees. At 90 degrees f is 1, and a frame twice as
    // wide as high then scales x by 0.5.
    const float f = 1 / std::tan(pose.fov * 3.1415925f / 180 * 0.5f);
    Matrix4 projection;
    // Stored column by column, with w = -z. At z = -200 the depth is (200.05 - 0.05) / 200 = 1, so
    // depth runs from 0 to 1 between the planes.
    projection.m = {f / aspect, 0, 0, 0, 0, f, 0, 0, 0, 0, -1.0002501f, -1, 0, 0, -0.0500125f, 0};
    const Matrix4 viewProj = projection * makeLookAt(pose.eye, pose.target, {0, 1, 0});

    FrameUniforms frame;
    frame.viewProj = viewProj.m;
    frame.camPos = {pose.eye.x, pose.eye.y, pose.eye.z, 1};
    frame.rig = makeLightRig(scene.lighting);
    frame.viewport = {float(w), float(h), 0, 0};

    for (const Object3D& object : scene.objects) {
        if (object.isHidden) continue;
        std::shared_ptr<GPUMesh> mesh = loadMesh(object.mesh);
        // An object whose mesh cannot be loaded is left out, and the rest of the scene is still
        // drawn.
        if (!mesh) continue;
        const Matrix4 m = makeModelMatrix(evaluate(object, time));
        // The last column of the model matrix is where the object's origin lands in the world.
        const Vector3 origin{m.at(0, 3), m.at(1, 3), m.at(2, 3)};
        work.items.push_back({&object, std::move(mesh), m, length(origin - pose.eye)});
    }

    // Returns a position, not a reference, because a later push_back may move the records.
    const auto addRecord = [&](const ObjectUniforms& record) {
        work.records.push_back(record);
        return work.records.size() - 1;
    };

    // Contact shadows on a floor under the objects' stored (not animated) poses.
    if (scene.groundShadow && !work.items.empty()) {
        // The floor is the lowest corner of any visible object at rest. Because it ignores
        // animation, a bouncing object rises off it and its shadow spreads and fades.
        float floor = INFINITY;
        for (const FrameItem3D& item : work.items) {
            const Matrix4 rest =
                makeModelMatrix(item.o->position, item.o->rotation, item.o->scale);
            for (const Vector3& corner : boundCorners(item.mesh->bounds))
                floor = std::min(floor, transformPoint(rest, corner).y);
        }
        for (const FrameItem3D& item : work.items) {
            float minY = INFINITY, minX = INFINITY, maxX = -INFINITY, minZ = INFINITY, maxZ = -INFINITY;
            float sumX = 0, sumZ = 0;
            for (const Vector3& corner : boundCorners(item.mesh->bounds)) {
                const Vector3 c = transformPoint(item.m, corner);
                minY = std::min(minY, c.y);
                minX = std::min(minX, c.x);
                maxX = std::max(maxX, c.x);
                minZ = std::min(minZ, c.z);
                maxZ = std::max(maxZ, c.z);
                sumX += c.x;
                sumZ += c.z;
            }
            // The mean of the eight transformed corners is the centre of the box.
            const float cx = sumX / 8, cz = sumZ / 8;
            // An object that dips below the floor counts as touching it; a negative lift would
            // shrink and darken the shadow.
            const float lift = std::max(minY - floor, 0.0f);
            const float hx = (maxX - minX) / 2, hz = (maxZ - minZ) / 2;
            // The shorter half side is raised to at least 0.6 of the longer, so thin objects do
            // not cast a mere line. Half sides 1 and 0.1 at lift 0 give 1.25 and 0.75; at lift 1
            // both grow by 1.8 to 2.25 and 1.35.
            const float r = std::max({hx, hz, 0.05f});
            const float spread = 1 + 0.8f * lift;
            const float ax = std::max(hx, 0.6f * r) * 1.25f * spread;
            const float az = std::max(hz, 0.6f * r) * 1.25f * spread;
            // At lift 1 the strength falls from 0.42 to 0.42 / 3.2, about 0.13. Opacity counts in
            // full from 0.7 upwards, and an object of opacity 0 still casts 0.3 of the shadow.
            const float alpha =
                0.42f / (1 + 2.2f * lift) * std::min(item.o->material.opacity + 0.3f, 1.0f);
            ObjectUniforms record;
            // Slightly below the floor, so that the shadow does not share a depth with a flat
            // underside resting there.
            record.model = (makeTranslation({cx, floor - 0.002f, cz}) * makeScale({ax, 1, az})).m;
            record.normal = Matrix4::identity().m;
            record.color = {0, 0, 0, alpha};
            DrawOp3D op;
            op.kind = DrawKind3D::shadow;
            op.cull = CullMode3D::none;
            // Without depth writes, overlapping shadows blend with each other and hide nothing
            // drawn later.
            op.depthWrite = false;
            op.record = addRecord(record);
            work.ops.push_back(op);
        }
    }

    // Opaque nearest first, then see-through farthest first; a NaN opacity is in neither.
    work.order.clear();
    for (std::size_t i = 0; i < work.items.size(); ++i)
        if (work.items[i].o->material.opacity >= 0.999f) work.order.push_back(i);
    const std::size_t opaqueCount = work.order.size();
    for (std::size_t i = 0; i < work.items.size(); ++i)
        if (work.items[i].o->material.opacity < 0.999f) work.order.push_back(i);
    // Nearest first lets the depth test reject covered fragments early. Equal distances keep the
    // scene's order, so the result does not flicker between frames.
    std::stable_sort(work.order.begin(), work.order.begin() + std::ptrdiff_t(opaqueCount),
                     [&](std::size_t a, std::size_t b) { return work.items[a].depth < work.items[b].depth; });
    // Blending depends on order, so what lies behind has to be in the picture before what covers
    // it.
    std::stable_sort(work.order.begin() + std::ptrdiff_t(opaqueCount), work.order.end(),
                     [&](std::size_t a, std::size_t b) { return work.items[a].depth > work.items[b].depth; });

    for (std::size_t n = 0; n < work.order.size(); ++n) {
        const FrameItem3D& item = work.items[work.order[n]];
        const bool opaque = n < opaqueCount;
        const Object3D& o = *item.o;
        const GPUMesh& mesh = *item.mesh;
        ObjectUniforms base;
        base.model = item.m.m;
        base.normal = makeNormalMatrix(item.m).m;
        base.color = colourOf(o.material.color);
        base.surface = {o.material.metallic, o.material.roughness, o.material.emission,
                        o.material.opacity};
        // In order: toon shading, texture source (set for each part below), alpha cutoff and
        // outline width. The width follows the frame height, 4.5 at 1000 pixels, so outlines keep
        // their proportion at any size.
        base.flags = {o.material.toon ? 1.0f : 0.0f, 0, mesh.alphaCutoff, 0.0045f * float(h)};
        base.outlineColor = colourOf(o.outlineColor);

        std::optional<ObjectUniforms> outline;
        // An object's own outline takes precedence: a selected object that already has one gets no
        // selection highlight.
        if (o.outline) {
            outline = base;
        } else if (selected && o.id == *selected) {
            outline = base;
            outline->outlineColor = {0.37f, 0.82f, 1.0f, 1.0f};
            outline->flags[3] = 0.003f * float(h);
        }
        if (outline) {
            // One record serves all parts, as the outline does not vary by part. Culling the front
            // faces leaves only the far side of the object, so the outline does not cover the
            // surface drawn after it.
            const std::size_t record = addRecord(*outline);
            for (const GPUMesh::Part& part : mesh.parts) {
                DrawOp3D op;
                op.kind = DrawKind3D::outline;
                op.mesh = &mesh;
                op.start = part.start;
                op.count = part.count;
                op.cull = CullMode3D::front;
                op.depthWrite = true;
                op.record = record;
                work.ops.push_back(op);
            }
        }

        // The part records follow one another without a gap, and the passes below find part k at
        // this position plus k. Adding any other record inside the loop would break that.
        const std::size_t firstPartRecord = work.records.size();
        for (const GPUMesh::Part& part : mesh.parts) {
            ObjectUniforms record = base;
            if (part.color) record.color = *part.color;
            if (part.metallic) record.surface[0] = *part.metallic;
            if (part.roughness) record.surface[1] = *part.roughness;
            // The part's own texture wins over the mesh's. The choice has to match the texture
            // picked in the passes below, or the shader would be told of a different source than
            // the one bound.
            if (part.texture) record.flags[1] = 1;
            else if (mesh.texture) record.flags[1] = 2;
            else record.flags[1] = 0;
            addRecord(record);
        }
        const auto passes = [&](CullMode3D cull) {
            for (std::size_t k = 0; k < mesh.parts.size(); ++k) {
                const GPUMesh::Part& part = mesh.parts[k];
                DrawOp3D op;
                op.kind = DrawKind3D::surface;
                op.mesh = &mesh;
                op.start = part.start;
                op.count = part.count;
                op.texture = part.texture ? part.texture->id : mesh.texture ? mesh.texture->id : 0;
                op.cull = cull;
                op.depthWrite = opaque;
                op.record = firstPartRecord + k;
                work.ops.push_back(op);
            }
        };
        if (opaque) {
            passes(mesh.doubleSided ? CullMode3D::none : CullMode3D::back);
        } else {
            // See-through objects write no depth, so their own far side is drawn first and the
            // near side blended over it. Both passes run whether or not the mesh is double-sided.
            passes(CullMode3D::front);  // back faces first
            passes(CullMode3D::back);
        }
    }

    // Every object record in one buffer, each at the context's uniform offset alignment.
    const std::size_t stride =
        (sizeof(ObjectUniforms) + std::size_t(uniformAlignment_) - 1) / std::size_t(uniformAlignment_) *
        std::size_t(uniformAlignment_);
    // The stride is the record size rounded up to the alignment: at an alignment of 256, 300 bytes
    // would take 512. Room for at least one record keeps the buffer from being empty when nothing
    // is drawn.
    work.recordBytes.resize(std::max<std::size_t>(work.records.size(), 1) * stride);
    for (std::size_t i = 0; i < work.records.size(); ++i)
        std::memcpy(work.recordBytes.data() + i * stride, &work.records[i], sizeof(ObjectUniforms));

    // Clears errors left from earlier calls, so that the check after drawing speaks for this frame
    // alone.
    while (glGetError() != GL_NO_ERROR) {
    }
    glBindBuffer(GL_UNIFORM_BUFFER, uniformBuffers_[0]);
    glBufferData(GL_UNIFORM_BUFFER, sizeof(FrameUniforms), &frame, GL_STREAM_DRAW);
    glBindBuffer(GL_UNIFORM_BUFFER, uniformBuffers_[1]);
    glBufferData(GL_UNIFORM_BUFFER, GLsizeiptr(work.recordBytes.size()), work.recordBytes.data(),
                 GL_STREAM_DRAW);
    glBindBuffer(GL_UNIFORM_BUFFER, 0);
    glBindBufferBase(GL_UNIFORM_BUFFER, 1, uniformBuffers_[0]);

    target_->bindForDrawing();
    if (scene.background)
        glClearColor(float(scene.background->r), float(scene.background->g),
                     float(scene.background->b), 1);
    else
        glClearColor(0, 0, 0, 0);
    glClearDepth(1.0);
    // glClear obeys the depth mask, colour mask and scissor, so these are reset first; a depth
    // mask left off would keep the previous frame's depth.
    glDepthMask(GL_TRUE);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDisable(GL_SCISSOR_TEST);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glEnable(GL_BLEND);
    glBlendEquation(GL_FUNC_ADD);
    // This blend expects colours already multiplied by their alpha.
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    if (samples > 1) glEnable(GL_MULTISAMPLE);
    glFrontFace(GL_CCW);
    glActiveTexture(GL_TEXTURE0);
    glBindSampler(0, sampler_);

    GLuint usedProgram = 0;
    for (const DrawOp3D& op : work.ops) {
        const GLuint program = op.kind == DrawKind3D::shadow    ? programs_->shadow
                               : op.kind == DrawKind3D::outline ? programs_->outline
                                                                : programs_->main;
        if (program != usedProgram) {
            glUseProgram(program);
            usedProgram = program;
        }
        glDepthMask(op.depthWrite ? GL_TRUE : GL_FALSE);
        if (op.cull == CullMode3D::none) {
            glDisable(GL_CULL_FACE);
        } else {
            glEnable(GL_CULL_FACE);
            glCullFace(op.cull == CullMode3D::front ? GL_FRONT : GL_BACK);
        }
        // The offset is a multiple of the alignment thanks to the stride, which glBindBufferRange
        // requires.
        glBindBufferRange(GL_UNIFORM_BUFFER, 2, uniformBuffers_[1], GLintptr(op.record * stride),
                          sizeof(ObjectUniforms));
        // The shadow is a strip of four vertices with no mesh buffers, placed by its record's
        // matrix; a vertex array is bound all the same.
        if (op.kind == DrawKind3D::shadow) {
            glBindVertexArray(shadowVertexArray_);
            glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
            continue;
        }
        glBindVertexArray(op.mesh->vertexArray);
        if (op.kind == DrawKind3D::surface) glBindTexture(GL_TEXTURE_2D, op.texture);
        // The offset is in bytes and an index takes 4, so start 6 becomes 24.
        glDrawElements(GL_TRIANGLES, op.count, GL_UNSIGNED_INT,
                       reinterpret_cast<const void*>(std::uintptr_t(op.start) * 4));
    }
    glBindVertexArray(0);
    glBindTexture(GL_TEXTURE_2D, 0);
    glUseProgram(0);
    glDepthMask(GL_TRUE);
    // Any GL error during the frame drops the whole picture, so no partly drawn one is returned.
    if (glGetError() != GL_NO_ERROR) return std::nullopt;

    QImage picture;
    if (!target_->resolveAndRead(picture, readScratch_)) return std::nullopt;
    return picture;
}

}  // namespace pelmora
