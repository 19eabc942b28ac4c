/*
 * Creates OpenGL 3.3 core contexts through EGL without a window, and offers helpers to build
 * programs, draw into textures and read them back as QImage. shared() gives one context for the
 * whole process and makeIndependent() a separate one; a CurrentScope binds a context for a block
 * and then puts back what was current. The GL helpers act on whatever context is current on the
 * calling thread, so one must be bound before they are used. Programs and framebuffers they return
 * are for the caller to free, with a context that holds them current.
 */
#include "platform/gpu/GpuContext.h"

#include <algorithm>
#include <cctype>
#include <memory>
#include <string_view>

#include <EGL/egl.h>
#include <EGL/eglext.h>

namespace pelmora {

// The static runs the lambda once, even with several threads calling. A failure is kept as null
// and not tried again. A context that was made is never deleted, and the first call leaves it
// current on the calling thread.
GpuContext* GpuContext::shared() {
    static GpuContext* context = [] {
        auto* made = new GpuContext;
        if (made->create()) return made;
        delete made;
        return static_cast<GpuContext*>(nullptr);
    }();
    return context;
}

std::unique_ptr<GpuContext> GpuContext::makeIndependent() {
    std::unique_ptr<GpuContext> made(new GpuContext);
    // Set before create(), so that the destructor also frees a context that was created but could
    // not be made current.
    made->owned_ = true;
    // Made without leaving it current: the caller's scope makes it current when it draws.
    EGLDisplay previousDisplay = eglGetCurrentDisplay();
    EGLContext previousContext = eglGetCurrentContext();
    EGLSurface previousDraw = eglGetCurrentSurface(EGL_DRAW);
    EGLSurface previousRead = eglGetCurrentSurface(EGL_READ);
    const bool created = made->create();
    // Restores the caller's context whether or not create() succeeded. If there was none, the new
    // one is unbound; display_ is still null when create() failed before it could bind anything.
    if (previousContext != EGL_NO_CONTEXT)
        eglMakeCurrent(previousDisplay, previousDraw, previousRead, previousContext);
    else if (made->display_)
        eglMakeCurrent(static_cast<EGLDisplay>(made->display_), EGL_NO_SURFACE, EGL_NO_SURFACE,
                       EGL_NO_CONTEXT);
    if (!created) return nullptr;
    return made;
}

// Only the context goes. The display stays initialised, because EGL hands out the same display for
// the same platform and other contexts may still be using it.
GpuContext::~GpuContext() {
    if (owned_ && context_)
        eglDestroyContext(static_cast<EGLDisplay>(display_), static_cast<EGLContext>(context_));
}

// The surfaces are saved along with the context, since the caller may have been drawing to a
// window. display_ is kept for the case that nothing was current, when there is no previous
// display to unbind with. Nested scopes must end in reverse order, on the thread that opened them.
GpuContext::CurrentScope::CurrentScope(GpuContext& context) : display_(context.display_) {
    previousDisplay_ = eglGetCurrentDisplay();
    previousContext_ = eglGetCurrentContext();
    previousDraw_ = eglGetCurrentSurface(EGL_DRAW);
    previousRead_ = eglGetCurrentSurface(EGL_READ);
    current_ = context.makeCurrent();
}

GpuContext::CurrentScope::~CurrentScope() {
    if (previousContext_ != EGL_NO_CONTEXT)
        eglMakeCurrent(static_cast<EGLDisplay>(previousDisplay_), static_cast<EGLSurface>(previousDraw_),
                       static_cast<EGLSurface>(previousRead_), static_cast<EGLContext>(previousContext_));
    else if (display_)
        eglMakeCurrent(static_cast<EGLDisplay>(display_), EGL_NO_SURFACE, EGL_NO_SURFACE,
                       EGL_NO_CONTEXT);
}

bool GpuContext::isSoftwareRasteriser(std::string_view rendererName) {
    std::string name(rendererName);
    // Lower case on both sides lets "Software Rasterizer" match; the unsigned char matters because
    // tolower() is undefined for negative values.
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    for (std::string_view software : {"llvmpipe", "softpipe", "swrast", "software rasterizer"})
        if (name.find(software) != std::string::npos) return true;
    return false;
}

// A core profile no longer offers the extensions as one string, so they are asked for one by one.
// Whole names are compared, so a longer name with the same beginning does not count.
bool GpuContext::hasExtension(const char* name) {
    GLint count = 0;
    glGetIntegerv(GL_NUM_EXTENSIONS, &count);
    for (GLint i = 0; i < count; ++i) {
        const auto* extension = reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, GLuint(i)));
        if (extension && std::string_view(extension) == name) return true;
    }
    return false;
}

bool GpuContext::create() {
    auto getPlatformDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
        eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (!getPlatformDisplay) return false;
    // The surfaceless platform needs no display server, so this works without a desktop session.
    EGLDisplay display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    EGLint major = 0, minor = 0;
    if (display == EGL_NO_DISPLAY || !eglInitialize(display, &major, &minor)) return false;
    // EGL starts each thread on OpenGL ES, so desktop OpenGL must be bound before the context is
    // created.
    if (!eglBindAPI(EGL_OPENGL_API)) return false;
    const EGLint configAttributes[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_NONE};
    EGLConfig config = nullptr;
    EGLint count = 0;
    eglChooseConfig(display, configAttributes, &config, 1, &count);
    const EGLint contextAttributes[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 3,
                                        EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                        EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT, EGL_NONE};
    EGLContext context =
        eglCreateContext(display, count > 0 ? config : EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, contextAttributes);
    if (context == EGL_NO_CONTEXT) return false;
    // Stored before makeCurrent(), which reads both members, as does the destructor if binding
    // fails.
    display_ = display;
    context_ = context;
    if (!makeCurrent()) return false;
    if (const auto* name = glGetString(GL_RENDERER)) renderer_ = reinterpret_cast<const char*>(name);
    return true;
}

bool GpuContext::makeCurrent() {
    // There is no default framebuffer to draw to: output has to go to a framebuffer object such as
    // those from makeFramebuffer().
    return eglMakeCurrent(static_cast<EGLDisplay>(display_), EGL_NO_SURFACE, EGL_NO_SURFACE,
                          static_cast<EGLContext>(context_)) == EGL_TRUE;
}

namespace {

// log is written only on failure and left alone on success.
std::optional<GLuint> compile(GLenum stage, const std::string& source, std::string& log) {
    const GLuint shader = glCreateShader(stage);
    const char* text = source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok == GL_TRUE) return shader;
    GLint length = 0;
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    // The reported length counts the closing zero and may be 0, so the buffer has at least one
    // byte. Assigning through c_str() then drops the zero.
    std::string message(static_cast<std::size_t>(std::max(length, 1)), '\0');
    glGetShaderInfoLog(shader, length, nullptr, message.data());
    log = message.c_str();
    glDeleteShader(shader);
    return std::nullopt;
}

}  // namespace

std::optional<GLuint> GpuContext::buildProgram(const std::string& vertexSource,
                                               const std::string& fragmentSource,
                                               std::string& log) {
    const auto vertex = compile(GL_VERTEX_SHADER, vertexSource, log);
    if (!vertex) return std::nullopt;
    const auto fragment = compile(GL_FRAGMENT_SHADER, fragmentSource, log);
    if (!fragment) {
        glDeleteShader(*vertex);
        return std::nullopt;
    }
    const GLuint program = glCreateProgram();
    glAttachShader(program, *vertex);
    glAttachShader(program, *fragment);
    glLinkProgram(program);
    // Attached shaders are only marked here and go when the program is deleted, so nothing is left
    // to free on either path below.
    glDeleteShader(*vertex);
    glDeleteShader(*fragment);
    GLint ok = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (ok == GL_TRUE) return program;
    GLint length = 0;
    glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
    std::string message(static_cast<std::size_t>(std::max(length, 1)), '\0');
    glGetProgramInfoLog(program, length, nullptr, message.data());
    log = message.c_str();
    glDeleteProgram(program);
    return std::nullopt;
}

// Zero names are skipped and both are reset, so a second call does nothing.
void GpuContext::Framebuffer::release() {
    if (framebuffer) glDeleteFramebuffers(1, &framebuffer);
    if (texture) glDeleteTextures(1, &texture);
    framebuffer = texture = 0;
}

std::optional<GpuContext::Framebuffer> GpuContext::makeFramebuffer(QSize size, Target target) {
    // Empty means that width or height is zero or less.
    if (size.isEmpty()) return std::nullopt;
    Framebuffer made;
    made.size = size;
    made.target = target;
    glGenTextures(1, &made.texture);
    glBindTexture(GL_TEXTURE_2D, made.texture);
    // Half floats keep values outside 0 to 1. The 8-bit sRGB texture is decoded to linear when
    // sampled, but drawing encodes into it only while GL_FRAMEBUFFER_SRGB is enabled.
    if (target == Target::rgba16f)
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA16F, size.width(), size.height(), 0, GL_RGBA,
                     GL_HALF_FLOAT, nullptr);
    else
        glTexImage2D(GL_TEXTURE_2D, 0, GL_SRGB8_ALPHA8, size.width(), size.height(), 0, GL_RGBA,
                     GL_UNSIGNED_BYTE, nullptr);
    // The default minifying filter expects mipmaps; without this line the texture would be
    // incomplete and sample as black.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glGenFramebuffers(1, &made.framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, made.framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, made.texture, 0);
    if (glGetError() != GL_NO_ERROR ||
        glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        made.release();
        return std::nullopt;
    }
    // The new texture and framebuffer stay bound, the pixels are undefined until drawn or cleared,
    // and the viewport is not adjusted to the size.
    return made;
}

QImage GpuContext::readBack(const Framebuffer& framebuffer) {
    const QSize size = framebuffer.size;
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) return {};
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer.framebuffer);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    // GL counts the row length in pixels, QImage in bytes, at 4 bytes a pixel. It is context
    // state, so it goes back to 0 after the read.
    glPixelStorei(GL_PACK_ROW_LENGTH, static_cast<GLint>(image.bytesPerLine() / 4));
    // GL's first row is the bottom one: read, then turn the rows over.
    glReadPixels(0, 0, size.width(), size.height(), GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV,
                 image.bits());
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    if (glGetError() != GL_NO_ERROR) return {};
    image = image.mirrored(false, true);
    for (int y = 0; y < size.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            // Premultiplied pixels may not have a colour above their alpha, which rounding or the
            // drawing itself can produce: red 103 at alpha 100 becomes 100.
            const int a = qAlpha(row[x]);
            row[x] = qRgba(std::min(qRed(row[x]), a), std::min(qGreen(row[x]), a),
                           std::min(qBlue(row[x]), a), a);
        }
    }
    return image;
}

}  // namespace pelmora
