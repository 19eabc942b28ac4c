#pragma once
// OpenGL 3.3 core on a context of our own: EGL without a window (Mesa's surfaceless platform),
// so drawing on the GPU works the same under the offscreen platform, on Xvfb and on a desktop,
// and falls back to Mesa's llvmpipe where there is no GPU. Main thread only. Everything draws
// into framebuffers and is read back as premultiplied B,G,R,A bytes, top row first.

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <QImage>
#include <QSize>

namespace pelmora {

class GpuContext {
public:
    // The process's context, made on first use; none when no GL 3.3 core context can be had.
    static GpuContext* shared();

    // A context of its own for a caller that serialises its use itself (the 3D renderer): made
    // current on whatever thread holds the caller's lock, released after. None when no GL 3.3
    // core context can be had (no driver).
    static std::unique_ptr<GpuContext> makeIndependent();
    ~GpuContext();

    // Makes the context current on the calling (main) thread.
    bool makeCurrent();

    // Makes a context current on the calling thread for a scope and puts back whatever was
    // current there before, so callers on the main thread leave the night sky's context alone.
    class CurrentScope {
    public:
        explicit CurrentScope(GpuContext& context);
        ~CurrentScope();
        CurrentScope(const CurrentScope&) = delete;
        CurrentScope& operator=(const CurrentScope&) = delete;
        explicit operator bool() const { return current_; }

    private:
        bool current_ = false;
        void* display_ = nullptr;
        void* previousDisplay_ = nullptr;
        void* previousContext_ = nullptr;
        void* previousDraw_ = nullptr;
        void* previousRead_ = nullptr;
    };

    // Whether the current context offers a GL extension ("GL_EXT_texture_filter_anisotropic").
    static bool hasExtension(const char* name);
    // The renderer's name ("llvmpipe (LLVM 15.0.6, 256 bits)").
    const std::string& renderer() const { return renderer_; }
    // Whether a renderer's name is one of Mesa's software rasterisers (llvmpipe, softpipe,
    // swrast), directly or under a layer that names it ("zink (llvmpipe ...)").
    static bool isSoftwareRasteriser(std::string_view rendererName);

    // Compiles and links a program; none with the compiler's or linker's log in `log`.
    static std::optional<GLuint> buildProgram(const std::string& vertexSource,
                                              const std::string& fragmentSource,
                                              std::string& log);

    // A framebuffer with one colour texture; sRGB targets blend in linear light.
    enum class Target { rgba16f, srgba8 };
    struct Framebuffer {
        GLuint framebuffer = 0;
        GLuint texture = 0;
        QSize size;
        Target target = Target::srgba8;
        void release();
    };
    static std::optional<Framebuffer> makeFramebuffer(QSize size, Target target);

    // The framebuffer's pixels as Format_ARGB32_Premultiplied (B,G,R,A bytes), top row first;
    // colour components are held at or below alpha so the picture is valid premultiplied.
    static QImage readBack(const Framebuffer& framebuffer);

private:
    GpuContext() = default;
    bool create();
    bool owned_ = false;  // destroyed with the object (the shared one lives with the process)

    void* display_ = nullptr;
    void* context_ = nullptr;
    std::string renderer_;
};

}  // namespace pelmora
