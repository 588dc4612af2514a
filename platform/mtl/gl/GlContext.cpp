// EGL surfaceless contexts and adoption of the caller's current context.
#include "platform/mtl/gl/GlContext.h"

#include <epoxy/egl.h>
#include <epoxy/gl.h>

#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <mutex>
#include <vector>

#include "platform/mtl/Device.h"

namespace mtl::gl {
namespace {

// One EGL display for the process, initialised on first use and never terminated (quirk: driver
// lifetime, GlQuirks.h).
EGLDisplay acquireDisplay(std::string& problem) {
    // The first attempt's outcome is kept either way: later calls get the same display, or the
    // same failure without another try. The mutex keeps two threads from initialising at once.
    static std::mutex mutex;
    static EGLDisplay display = EGL_NO_DISPLAY;
    static std::string failure;
    std::lock_guard lock(mutex);
    if (display != EGL_NO_DISPLAY || !failure.empty()) {
        problem = failure;
        return display;
    }
    EGLDisplay candidate = EGL_NO_DISPLAY;
    // Only the Mesa surfaceless platform is tried, found through the client extensions queried
    // with EGL_NO_DISPLAY. Without it the candidate stays EGL_NO_DISPLAY and the failure names the
    // missing platform.
    if (epoxy_has_egl_extension(EGL_NO_DISPLAY, "EGL_MESA_platform_surfaceless")) {
        candidate = eglGetPlatformDisplayEXT(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    }
    EGLint major = 0, minor = 0;
    if (candidate == EGL_NO_DISPLAY) {
        failure = "EGL has no surfaceless platform display";
    } else if (!eglInitialize(candidate, &major, &minor)) {
        failure = "eglInitialize failed (error " + std::to_string(eglGetError()) + ")";
    } else {
        display = candidate;
    }
    problem = failure;
    return display;
}

// The contexts this layer made: adopting one of them would give two devices one context.
std::mutex ownMutex;
std::vector<EGLContext> ownContexts;

// A linear scan under ownMutex. createHeadless adds each context it makes, and the destructor
// erases it.
bool isOwnContext(EGLContext context) {
    std::lock_guard lock(ownMutex);
    return std::find(ownContexts.begin(), ownContexts.end(), context) != ownContexts.end();
}

// Asked for first (quirk: missing libEGL, GlQuirks.h).
bool eglAvailable() {
    // Only tests that the library can be loaded; the handle is closed at once. Callers check this
    // before any EGL call, so a process without libEGL falls back to GLX or fails with a message.
    void* handle = dlopen("libEGL.so.1", RTLD_LAZY);
    if (handle == nullptr) return false;
    dlclose(handle);
    return true;
}

// A GLX function of the GL library the process already has loaded (without linking GLX); null
// when there is none. The library stays loaded (the process loaded it), so the address stays good.
template <class Function>
Function glxFunction(std::atomic<Function>& found, const char* name) {
    // A found address is cached in the atomic, and the loop stops at the first hit; libGLX.so.0 is
    // asked before libGL.so.1. RTLD_NOLOAD never loads a library, so with neither loaded the
    // result is null. A miss is not cached, so the next call looks again.
    Function fn = found.load();
    for (const char* lib : {"libGLX.so.0", "libGL.so.1"}) {
        if (fn != nullptr) break;
        if (void* handle = dlopen(lib, RTLD_LAZY | RTLD_NOLOAD)) {
            fn = reinterpret_cast<Function>(dlsym(handle, name));
            dlclose(handle);
            if (fn != nullptr) found.store(fn);
        }
    }
    return fn;
}

// The GLX context current on this thread; null when there is none.
void* glxCurrentContext() {
    static std::atomic<void* (*)()> found{nullptr};
    const auto fn = glxFunction(found, "glXGetCurrentContext");
    return fn != nullptr ? fn() : nullptr;
}

// The GLX drawable current on this thread; 0 when there is none.
std::uintptr_t glxCurrentDrawable() {
    static std::atomic<unsigned long (*)()> found{nullptr};
    const auto fn = glxFunction(found, "glXGetCurrentDrawable");
    return fn != nullptr ? static_cast<std::uintptr_t>(fn()) : 0;
}

// The context current on this thread, whether EGL or GLX made it.
void* currentNativeContext() {
    // The libEGL probe runs once per process. A current EGL context wins, and GLX is asked only
    // when there is none.
    static const bool egl = eglAvailable();
    if (egl) {
        if (EGLContext current = eglGetCurrentContext(); current != EGL_NO_CONTEXT) return current;
    }
    return glxCurrentContext();
}

}  // namespace

std::shared_ptr<GlContext> GlContext::createHeadless(std::string* error) {
    if (!eglAvailable()) {
        setError(error, "Cannot create a headless OpenGL 4.5 context: libEGL.so.1 is not installed");
        return nullptr;
    }
    std::string problem;
    EGLDisplay display = acquireDisplay(problem);
    if (display == EGL_NO_DISPLAY) {
        setError(error, "Cannot create a headless OpenGL 4.5 context: " + problem);
        return nullptr;
    }
    std::shared_ptr<GlContext> c(new GlContext());
    c->display_ = display;
    if (!epoxy_has_egl_extension(display, "EGL_KHR_surfaceless_context") ||
        !epoxy_has_egl_extension(display, "EGL_KHR_no_config_context") || !eglBindAPI(EGL_OPENGL_API)) {
        setError(error, "Cannot create a headless OpenGL 4.5 context: EGL lacks surfaceless OpenGL contexts");
        return nullptr;  // the destructor releases the display
    }
    // A 4.5 core profile context with no config, which EGL_KHR_no_config_context allows;
    // surfaceless use comes from EGL_KHR_surfaceless_context.
    const EGLint attributes[] = {EGL_CONTEXT_MAJOR_VERSION, 4, EGL_CONTEXT_MINOR_VERSION, 5,
                                 EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT, EGL_NONE};
    EGLContext context = eglCreateContext(display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, attributes);
    if (context == EGL_NO_CONTEXT) {
        setError(error, "Cannot create a headless OpenGL 4.5 context: eglCreateContext failed (error " +
                            std::to_string(eglGetError()) + ")");
        return nullptr;
    }
    c->context_ = context;
    {
        // Registered before it is made current. A failure below then returns with the entry
        // present, which the destructor's erase expects.
        std::lock_guard lock(ownMutex);
        ownContexts.push_back(context);
    }
    if (!eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context)) {
        setError(error, "Cannot make the headless OpenGL context current");
        return nullptr;
    }
    // glGetString and the other queries read the current context, so this must follow
    // eglMakeCurrent.
    if (!c->readCapabilities(error)) return nullptr;
    return c;
}

std::shared_ptr<GlContext> GlContext::adoptCurrent(std::string* error) {
    // Without libEGL only a GLX context can be adopted. A current context made by createHeadless
    // is refused.
    const EGLContext current = eglAvailable() ? eglGetCurrentContext() : EGL_NO_CONTEXT;
    if (current != EGL_NO_CONTEXT && isOwnContext(current)) {
        setError(error, "The current OpenGL context belongs to a headless device");
        return nullptr;
    }
    void* adopted = current != EGL_NO_CONTEXT ? current : glxCurrentContext();
    if (adopted == nullptr) {
        setError(error, "No OpenGL context is current");
        return nullptr;
    }
    // libepoxy recognises a current GLX context only through libGL.so.1, which a toolkit's GLX
    // integration need not load (it may link the vendor-neutral libraries): loaded for good here.
    if (current == EGL_NO_CONTEXT) dlopen("libGL.so.1", RTLD_LAZY | RTLD_GLOBAL);
    std::shared_ptr<GlContext> c(new GlContext());
    // context_ stays null, so the destructor releases nothing and makeCurrent only compares
    // handles.
    c->adopted_ = adopted;
    if (!c->readCapabilities(error)) return nullptr;
    return c;
}

GlContext::~GlContext() {
    // Adopted contexts never set display_, so nothing of theirs is released here.
    if (display_ == nullptr) return;
    if (context_ != nullptr) {
        // Unbound first because EGL destroys a context that is still current only once it stops
        // being current.
        if (eglGetCurrentContext() == context_) eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        eglDestroyContext(display_, context_);
        std::lock_guard lock(ownMutex);
        ownContexts.erase(std::find(ownContexts.begin(), ownContexts.end(), context_));
    }
}

bool GlContext::makeCurrent() {
    // An adopted context counts as current only while the thread's native context is the very
    // handle recorded at adoption.
    if (context_ == nullptr) return currentNativeContext() == adopted_;
    // Success is judged by asking again, not by eglMakeCurrent's return value.
    if (eglGetCurrentContext() != context_) eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, context_);
    return eglGetCurrentContext() == context_;
}

std::uintptr_t GlContext::currentSurface() const {
    static const bool egl = eglAvailable();
    // Reports the EGL draw surface while an EGL context is current, and otherwise the GLX
    // drawable. A surfaceless context yields EGL_NO_SURFACE, which is 0.
    if (egl && eglGetCurrentContext() != EGL_NO_CONTEXT) {
        return reinterpret_cast<std::uintptr_t>(eglGetCurrentSurface(EGL_DRAW));
    }
    return glxCurrentDrawable();
}

bool GlContext::readCapabilities(std::string* error) {
    // glGetString may return null, so an empty string stands in.
    const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    renderer_ = renderer ? renderer : "";
    version_ = version ? version : "";
    GLint profile = 0;
    glGetIntegerv(GL_CONTEXT_PROFILE_MASK, &profile);
    // epoxy_gl_version gives major times 10 plus minor (4.5 is 45). A compatibility or GLES
    // context fails even at that version.
    if (!epoxy_is_desktop_gl() || epoxy_gl_version() < 45 || (profile & GL_CONTEXT_CORE_PROFILE_BIT) == 0) {
        setError(error, "OpenGL 4.5 core is not available (the context is " + version_ + ")");
        return false;
    }
    // A non-empty value not starting with '0' turns ASTC off: "1" or "yes" disable it, while "",
    // "0" or "01" keep it.
    const char* noAstc = std::getenv("VELTORA_MTL_NO_ASTC");
    astc_ = epoxy_has_gl_extension("GL_KHR_texture_compression_astc_ldr") && !(noAstc && *noAstc && *noAstc != '0');
    anisotropy_ = epoxy_has_gl_extension("GL_ARB_texture_filter_anisotropic") ||
                  epoxy_has_gl_extension("GL_EXT_texture_filter_anisotropic");
    pipelineStatistics_ = epoxy_gl_version() >= 46 || epoxy_has_gl_extension("GL_ARB_pipeline_statistics_query");
    // 256 stays if the query writes nothing. Values below 16 are raised to 16 (a reported 4
    // becomes 16), since blocks are already padded to 16 bytes.
    GLint alignment = 256;
    glGetIntegerv(GL_UNIFORM_BUFFER_OFFSET_ALIGNMENT, &alignment);
    uniformAlignment_ = static_cast<std::size_t>(alignment < 16 ? 16 : alignment);
    GLint side = 0;
    // The minimum over the four limits, starting from 16384. For example, a texture limit of 16384
    // and a framebuffer width of 8192 give 8192. A zero or negative result is ignored.
    for (const GLenum limit : {GL_MAX_TEXTURE_SIZE, GL_MAX_RENDERBUFFER_SIZE, GL_MAX_FRAMEBUFFER_WIDTH,
                               GL_MAX_FRAMEBUFFER_HEIGHT}) {
        glGetIntegerv(limit, &side);
        if (side > 0 && static_cast<std::size_t>(side) < maxTargetSide_) maxTargetSide_ = static_cast<std::size_t>(side);
    }
    return true;
}

}  // namespace mtl::gl
