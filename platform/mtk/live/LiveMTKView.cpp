// Qt side of the window-backed view. The overlay's compositing is plain OpenGL (libepoxy) on the
// window's context: the GPU layer resets its own state at each commit on an adopted context, so
// what is set here never leaks into the scene's frame.
#include "platform/mtk/live/LiveMTKView.h"

#include <dlfcn.h>
#include <epoxy/gl.h>

#include <QElapsedTimer>
#include <QEvent>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QImage>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QPainter>
#include <QPointer>
#include <QRawFont>
#include <QScreen>
#include <QSurfaceFormat>
#include <QTimer>
#include <QApplication>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <utility>

#include "platform/mtk/live/FramePacing.h"
#include "platform/mtk/live/WaylandBackground.h"
#include "platform/mtl/Device.h"

namespace mtk::live {
namespace {

// The view whose device is the system default; the factory reaches it only while it lives.
LiveMTKView* defaultDeviceOwner = nullptr;

class SurfaceWindow final : public QWindow {
public:
    explicit SurfaceWindow(detail::LiveViewImpl& impl) : impl_(impl) {
        setSurfaceType(QSurface::OpenGLSurface);
        QSurfaceFormat format;
        format.setRenderableType(QSurfaceFormat::OpenGL);
        format.setVersion(4, 5);
        format.setProfile(QSurfaceFormat::CoreProfile);
        format.setDepthBufferSize(0);
        format.setAlphaBufferSize(0);
        setFormat(format);
    }

protected:
    void exposeEvent(QExposeEvent*) override;
    bool event(QEvent* e) override;

private:
    detail::LiveViewImpl& impl_;
};

// Notices when the container is put into another parent: the next exposure is an appearance.
class ParentWatcher final : public QObject {
public:
    explicit ParentWatcher(std::function<void()> onChange) : onChange_(std::move(onChange)) {}
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (e->type() == QEvent::ParentChange) onChange_();
        return QObject::eventFilter(watched, e);
    }

private:
    std::function<void()> onChange_;
};

class LiveDrawable final : public mtl::Drawable {
public:
    LiveDrawable(std::shared_ptr<mtl::Texture> texture, std::shared_ptr<std::shared_ptr<mtl::Texture>> presented)
        : texture_(std::move(texture)), presented_(std::move(presented)) {}
    std::shared_ptr<mtl::Texture> texture() const override { return texture_; }
    void present() override { *presented_ = texture_; }

private:
    std::shared_ptr<mtl::Texture> texture_;
    std::shared_ptr<std::shared_ptr<mtl::Texture>> presented_;
};

const char* const OVERLAY_VERTEX = R"(#version 450 core
uniform vec4 rect;  // x, y, width, height in clip space, y up
out vec2 uv;
void main() {
    vec2 corner = vec2(gl_VertexID & 1, gl_VertexID >> 1);
    uv = vec2(corner.x, 1.0 - corner.y);
    gl_Position = vec4(rect.xy + corner * rect.zw, 0.0, 1.0);
})";
const char* const OVERLAY_FRAGMENT = R"(#version 450 core
layout(binding = 0) uniform sampler2D image;
in vec2 uv;
out vec4 colour;
void main() { colour = texture(image, uv); })";

// A gaussian of deviation sigma approximated by three box blurs, on one channel in place.
void blur(std::vector<float>& a, int w, int h, double sigma) {
    if (sigma <= 0.0 || w <= 0 || h <= 0) return;
    const int radius = std::max(1, static_cast<int>(std::lround(std::sqrt(12.0 * sigma * sigma / 3.0 + 1.0) / 2.0)));
    std::vector<float> tmp(a.size());
    const auto pass = [&](bool horizontal) {
        const int lines = horizontal ? h : w, length = horizontal ? w : h;
        for (int line = 0; line < lines; ++line) {
            const auto at = [&](int i) -> float& {
                return horizontal ? a[static_cast<std::size_t>(line) * w + i] : a[static_cast<std::size_t>(i) * w + line];
            };
            double sum = 0.0;
            for (int i = -radius; i <= radius; ++i) sum += (i >= 0 && i < length) ? at(i) : 0.0f;
            for (int i = 0; i < length; ++i) {
                const std::size_t out = horizontal ? static_cast<std::size_t>(line) * w + i
                                                   : static_cast<std::size_t>(i) * w + line;
                tmp[out] = static_cast<float>(sum / (2 * radius + 1));
                const int add = i + radius + 1, drop = i - radius;
                if (add < length) sum += at(add);
                if (drop >= 0) sum -= at(drop);
            }
        }
        a.swap(tmp);
    };
    for (int i = 0; i < 3; ++i) {
        pass(true);
        pass(false);
    }
}

}  // namespace

struct detail::LiveViewImpl {
    LiveMTKView& view;
    QOpenGLContext context;
    // Where the context is made current before the window is first shown, and to release GL
    // objects once the window is gone (a window taken down with the widgets around it before the
    // view).
    QOffscreenSurface releaseSurface;
    QPointer<SurfaceWindow> window;
    bool windowBound = false;
    // On a Wayland background layer instead of the window: its own context and surface.
    std::unique_ptr<WaylandBackground> background;
    QPointer<QWidget> container;
    std::unique_ptr<ParentWatcher> watcher;
    QTimer timer;
    // A frame skipped while the compositor had not called back the previous one, drawn when it does.
    QTimer owedFrame;
    bool frameOwed = false;
    QElapsedTimer clock;
    std::int64_t nextDueNs = 0;
    std::shared_ptr<mtl::Device> device;

    std::shared_ptr<mtl::Drawable> drawable;
    std::shared_ptr<mtl::Texture> drawableTexture;
    std::shared_ptr<std::shared_ptr<mtl::Texture>> presented = std::make_shared<std::shared_ptr<mtl::Texture>>();
    std::shared_ptr<mtl::Texture> shown;  // the last presented texture, drawn again when a frame presents none
    std::uint64_t frames = 0;
    QSize framedPixels;

    std::optional<TextOverlay> overlay;
    std::function<void()> appearHandler;
    bool appearArmed = true;

    // The rasterised overlay and what it was made for.
    QImage overlayImage;
    QPoint overlayAt;
    std::optional<TextOverlay> overlayImageFor;
    QSize overlayImageSize;
    bool overlayTextureStale = true;
    GLuint overlayTexture = 0, overlayProgram = 0, overlayVertexArray = 0;
    GLint overlayRectLocation = -1;
    std::map<std::string, std::pair<QString, QRawFont>> fonts;

    explicit LiveViewImpl(LiveMTKView& v) : view(v) {
        timer.setSingleShot(true);
        timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer, &QTimer::timeout, [this] { tick(); });
        owedFrame.setSingleShot(true);
        QObject::connect(&owedFrame, &QTimer::timeout, [this] { view.renderNow(); });
        clock.start();
    }

    ~LiveViewImpl() {
        timer.stop();
        owedFrame.stop();
        if (currentForRelease()) {
            if (overlayTexture) glDeleteTextures(1, &overlayTexture);
            if (overlayProgram) glDeleteProgram(overlayProgram);
            if (overlayVertexArray) glDeleteVertexArrays(1, &overlayVertexArray);
        }
        if (container) {
            delete container.data();  // takes the window with it
        } else if (window) {
            delete window.data();
        }
    }

    bool current() {
        if (background) return background->makeCurrent();
        if (!window) return false;
        // Some drivers (Mesa's software one) size a window's buffers at its first binding and take
        // a new size only at a swap: bound before the window has its size, its first frame would
        // need a swap of a cleared buffer in the old size, a black square on screen.
        if (!windowBound) {
            if (!window->isExposed()) return context.makeCurrent(&releaseSurface);
            windowBound = true;
            framedPixels = pixelSize();
        }
        return context.makeCurrent(window);
    }

    // Current on the window, or without it on the release surface; false once neither can be had,
    // and GL objects are then left to the context's end.
    bool currentForRelease() {
        if (current()) return true;
        // A background layer's context has no other surface; its objects go with it.
        if (background) return false;
        if (QGuiApplication::instance() == nullptr || !context.isValid() || !releaseSurface.isValid()) return false;
        return context.makeCurrent(&releaseSurface);
    }

    bool exposed() const {
        if (background) return background->isMapped();
        return window && window->isExposed();
    }

    double pixelRatio() const { return background ? background->scale() : window->devicePixelRatio(); }

    QSize pixelSize() const {
        if (background) return QSize(background->pixelWidth(), background->pixelHeight());
        return window->size() * window->devicePixelRatio();
    }

    GLuint targetFramebuffer() const { return background ? 0 : context.defaultFramebufferObject(); }

    void swap() {
        if (background) {
            background->swapBuffers();
        } else {
            context.swapBuffers(window);
        }
    }

    void retime() {
        const bool run = !view.isPaused() && exposed();
        if (!run) {
            timer.stop();
            return;
        }
        if (!timer.isActive()) {
            nextDueNs = clock.nsecsElapsed() + periodNs();
            timer.start(static_cast<int>(periodNs() / 1000000));
        }
    }

    std::int64_t periodNs() const {
        return static_cast<std::int64_t>(1e9 / std::max(1, view.framesPerSecond()));
    }

    void tick() {
        view.renderNow();
        if (view.isPaused() || !exposed()) return;
        const std::int64_t now = clock.nsecsElapsed();
        nextDueNs = nextFrameDue(nextDueNs, now, periodNs());
        timer.start(static_cast<int>(std::max<std::int64_t>(0, nextDueNs - now + 999999) / 1000000));
    }

    // Inside the connection's dispatch: the frame is drawn on the next turn of the event loop.
    void onFrameCallback() {
        if (!frameOwed) return;
        frameOwed = false;
        if (exposed()) owedFrame.start(0);
    }

    void onExposed() {
        if (exposed() && appearArmed && appearHandler) {
            appearArmed = false;
            QTimer::singleShot(0, &timer, [this] {
                current();
                if (appearHandler) appearHandler();
            });
        }
        retime();
        if (exposed() && view.isPaused()) view.renderNow();  // repaint what was shown last
    }

    std::pair<QString, QRawFont>* fontFile(const std::string& path) {
        auto it = fonts.find(path);
        if (it == fonts.end()) {
            const int id = QFontDatabase::addApplicationFont(QString::fromStdString(path));
            QString family;
            if (id >= 0 && !QFontDatabase::applicationFontFamilies(id).isEmpty()) {
                family = QFontDatabase::applicationFontFamilies(id).first();
            } else {
                std::fprintf(stderr, "mtk: cannot load the font file %s; the family is substituted\n", path.c_str());
            }
            it = fonts.emplace(path, std::make_pair(family, QRawFont(QString::fromStdString(path), 12))).first;
        }
        return it->second.first.isEmpty() ? nullptr : &it->second;
    }

    QFont fontFor(const TextOverlay& o, double ratio) {
        QFont font;
        if (o.systemFont) {
            font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
            font.setWeight(static_cast<QFont::Weight>(o.weight));
        } else if (auto* file = o.fontFile.empty() ? nullptr : fontFile(o.fontFile)) {
            font = QFont(file->first);
            font.setWeight(static_cast<QFont::Weight>(file->second.isValid() ? file->second.weight() : o.weight));
            font.setStyle(file->second.isValid() ? file->second.style() : QFont::StyleNormal);
        } else {
            font = QFont(QString::fromStdString(o.fontFamily));
            font.setWeight(static_cast<QFont::Weight>(o.weight));
        }
        font.setPixelSize(std::max(1, static_cast<int>(std::lround(o.pointSize * ratio))));
        return font;
    }

    // Text and shadow into one premultiplied image, placed in window pixels.
    void rasterise(const TextOverlay& o, QSize pixels, double ratio) {
        overlayImage = QImage();
        overlayImageFor = o;
        overlayImageSize = pixels;
        overlayTextureStale = true;
        if (o.text.empty()) return;
        const OverlayRect b = o.band(pixels.width() / ratio, pixels.height() / ratio);
        QRectF band(b.x * ratio, b.y * ratio, b.width * ratio, b.height * ratio);
        const QString text = QString::fromStdString(o.text);
        const QFont font = fontFor(o, ratio);
        const int flags = Qt::AlignCenter | Qt::TextWordWrap | Qt::TextDontClip;
        QRectF textRect = QFontMetricsF(font).boundingRect(band, flags, text);
        const double shift = o.textTop(textRect.height() / ratio, b.width, pixels.height() / ratio) * ratio - textRect.top();
        band.translate(0.0, shift);
        textRect.translate(0.0, shift);
        const double margin = std::ceil(3.0 * o.shadowRadius * ratio) + 2.0;
        const QRectF area = textRect.united(QRectF(band.left(), textRect.top(), band.width(), textRect.height()))
                                .adjusted(-margin, -margin, margin, margin)
                                .intersected(QRectF(QPointF(0, 0), QSizeF(pixels)));
        const QRect at = area.toAlignedRect();
        if (at.isEmpty()) return;
        QImage mask(at.size(), QImage::Format_ARGB32_Premultiplied);
        mask.fill(Qt::transparent);
        {
            QPainter p(&mask);
            p.setRenderHint(QPainter::TextAntialiasing);
            p.setFont(font);
            p.setPen(Qt::white);
            p.drawText(band.translated(-at.topLeft()), flags, text);
        }
        const int w = at.width(), h = at.height();
        std::vector<float> coverage(static_cast<std::size_t>(w) * h), shadow;
        for (int y = 0; y < h; ++y) {
            const auto* row = reinterpret_cast<const QRgb*>(mask.constScanLine(y));
            for (int x = 0; x < w; ++x) coverage[static_cast<std::size_t>(y) * w + x] = qAlpha(row[x]) / 255.0f;
        }
        shadow = coverage;
        // The radius is taken as twice the deviation, as the blur radius of a drop shadow.
        blur(shadow, w, h, o.shadowRadius * ratio / 2.0);
        const int dx = static_cast<int>(std::lround(o.shadowOffsetX * ratio));
        const int dy = static_cast<int>(std::lround(o.shadowOffsetY * ratio));
        const double opacity = std::clamp(o.opacity, 0.0, 1.0);
        QImage out(at.size(), QImage::Format_ARGB32_Premultiplied);
        for (int y = 0; y < h; ++y) {
            auto* row = reinterpret_cast<QRgb*>(out.scanLine(y));
            for (int x = 0; x < w; ++x) {
                const int sx = x - dx, sy = y - dy;
                const double s = (sx >= 0 && sy >= 0 && sx < w && sy < h)
                                     ? shadow[static_cast<std::size_t>(sy) * w + sx] * o.shadowColor.alpha * opacity
                                     : 0.0;
                const double t = coverage[static_cast<std::size_t>(y) * w + x] * o.color.alpha * opacity;
                const auto channel = [&](double text, double shade) {
                    return std::clamp(static_cast<int>(std::lround((text * t + shade * s * (1.0 - t)) * 255.0)), 0, 255);
                };
                const int a = std::clamp(static_cast<int>(std::lround((t + s * (1.0 - t)) * 255.0)), 0, 255);
                row[x] = qRgba(channel(o.color.red, o.shadowColor.red), channel(o.color.green, o.shadowColor.green),
                               channel(o.color.blue, o.shadowColor.blue), a);
            }
        }
        overlayImage = std::move(out);
        overlayAt = at.topLeft();
    }

    bool buildProgram() {
        if (overlayProgram) return true;
        const auto shader = [](GLenum type, const char* source) {
            GLuint s = glCreateShader(type);
            glShaderSource(s, 1, &source, nullptr);
            glCompileShader(s);
            GLint ok = 0;
            glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
            if (!ok) {
                glDeleteShader(s);
                return GLuint{0};
            }
            return s;
        };
        const GLuint vs = shader(GL_VERTEX_SHADER, OVERLAY_VERTEX), fs = shader(GL_FRAGMENT_SHADER, OVERLAY_FRAGMENT);
        if (vs && fs) {
            overlayProgram = glCreateProgram();
            glAttachShader(overlayProgram, vs);
            glAttachShader(overlayProgram, fs);
            glLinkProgram(overlayProgram);
            GLint ok = 0;
            glGetProgramiv(overlayProgram, GL_LINK_STATUS, &ok);
            if (!ok) {
                glDeleteProgram(overlayProgram);
                overlayProgram = 0;
            }
        }
        if (vs) glDeleteShader(vs);
        if (fs) glDeleteShader(fs);
        if (!overlayProgram) {
            std::fprintf(stderr, "mtk: the overlay program does not build; no overlay is drawn\n");
            return false;
        }
        overlayRectLocation = glGetUniformLocation(overlayProgram, "rect");
        glCreateVertexArrays(1, &overlayVertexArray);
        return true;
    }

    void drawOverlay(QSize pixels, double ratio) {
        if (!overlay) return;
        if (overlayImageFor != overlay || overlayImageSize != pixels) rasterise(*overlay, pixels, ratio);
        if (overlayImage.isNull() || !buildProgram()) return;
        if (overlayTextureStale) {
            if (overlayTexture) glDeleteTextures(1, &overlayTexture);
            glCreateTextures(GL_TEXTURE_2D, 1, &overlayTexture);
            glTextureStorage2D(overlayTexture, 1, GL_RGBA8, overlayImage.width(), overlayImage.height());
            glTextureParameteri(overlayTexture, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
            glTextureParameteri(overlayTexture, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
            glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
            glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
            glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
            glTextureSubImage2D(overlayTexture, 0, 0, 0, overlayImage.width(), overlayImage.height(), GL_BGRA,
                                GL_UNSIGNED_BYTE, overlayImage.constBits());
            overlayTextureStale = false;
        }
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, targetFramebuffer());
        glViewport(0, 0, pixels.width(), pixels.height());
        glClipControl(GL_LOWER_LEFT, GL_NEGATIVE_ONE_TO_ONE);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_SCISSOR_TEST);
        glDisable(GL_CULL_FACE);
        glDisable(GL_STENCIL_TEST);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glEnable(GL_BLEND);
        glBlendEquation(GL_FUNC_ADD);
        glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        glUseProgram(overlayProgram);
        glBindVertexArray(overlayVertexArray);
        glBindTextureUnit(0, overlayTexture);
        glBindSampler(0, 0);
        const float W = static_cast<float>(pixels.width()), H = static_cast<float>(pixels.height());
        const float x = 2.0f * static_cast<float>(overlayAt.x()) / W - 1.0f;
        const float top = 1.0f - 2.0f * static_cast<float>(overlayAt.y()) / H;
        const float w = 2.0f * static_cast<float>(overlayImage.width()) / W;
        const float h = 2.0f * static_cast<float>(overlayImage.height()) / H;
        glUniform4f(overlayRectLocation, x, top - h, w, h);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        glDisable(GL_BLEND);
    }

    // One frame onto the window; with `read`, the pixels before the swap.
    bool frame(std::vector<std::uint8_t>* read, std::size_t* readW, std::size_t* readH, std::string* error) {
        if (!exposed()) {
            if (error) *error = "the window is not exposed";
            return false;
        }
        if (!current()) {
            if (error) *error = "the window's OpenGL context cannot be made current";
            return false;
        }
        if (background && background->awaitingFrameCallback()) {
            // The compositor has not shown the last frame yet, or hides the surface and stopped
            // calling back: no frame it would not show.
            frameOwed = true;
            if (error) *error = "the compositor has not called back the last frame";
            return false;
        }
        const double ratio = pixelRatio();
        const QSize pixels = pixelSize();
        // A background surface takes its new size with the next buffer; a cleared one there would
        // show as a black frame.
        if (!background && pixels != framedPixels) {
            // The driver takes the window's new size only at a swap: one swap of a cleared buffer
            // first, so this frame lands in buffers of the right size.
            framedPixels = pixels;
            glBindFramebuffer(GL_DRAW_FRAMEBUFFER, targetFramebuffer());
            glDisable(GL_SCISSOR_TEST);
            glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
            glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
            glClear(GL_COLOR_BUFFER_BIT);
            swap();
        }
        view.setDrawableSize(DrawableSize{static_cast<double>(pixels.width()), static_cast<double>(pixels.height())});
        presented->reset();
        view.draw();
        if (*presented) shown = *presented;
        presented->reset();
        if (background && !shown) {
            // Until the scene's first frame the compositor's own background stays, not black.
            if (error) *error = "the scene has presented no frame yet";
            return false;
        }
        glDisable(GL_SCISSOR_TEST);
        std::string problem;
        if (!shown || !device ||
            !device->presentTexture(*shown, static_cast<std::size_t>(pixels.width()),
                                    static_cast<std::size_t>(pixels.height()), &problem)) {
            glBindFramebuffer(GL_DRAW_FRAMEBUFFER, targetFramebuffer());
            glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
            glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
            glClear(GL_COLOR_BUFFER_BIT);
        }
        drawOverlay(pixels, ratio);
        if (read) {
            const auto w = static_cast<std::size_t>(pixels.width()), h = static_cast<std::size_t>(pixels.height());
            std::vector<std::uint8_t> rows(w * h * 4);
            glBindFramebuffer(GL_READ_FRAMEBUFFER, targetFramebuffer());
            if (targetFramebuffer() == 0) glReadBuffer(GL_BACK);
            glPixelStorei(GL_PACK_ALIGNMENT, 1);
            glPixelStorei(GL_PACK_ROW_LENGTH, 0);
            glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
            glReadPixels(0, 0, pixels.width(), pixels.height(), GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
            read->resize(rows.size());
            for (std::size_t y = 0; y < h; ++y) {
                std::copy_n(rows.data() + (h - 1 - y) * w * 4, w * 4, read->data() + y * w * 4);
            }
            *readW = w;
            *readH = h;
        }
        swap();
        ++frames;
        return true;
    }
};

void SurfaceWindow::exposeEvent(QExposeEvent*) { impl_.onExposed(); }

bool SurfaceWindow::event(QEvent* e) {
    if (e->type() == QEvent::Hide) impl_.retime();
    return QWindow::event(e);
}

std::shared_ptr<LiveMTKView> LiveMTKView::create(std::string* error) {
    if (QGuiApplication::instance() == nullptr) {
        mtl::setError(error, "The live view needs a QGuiApplication");
        return nullptr;
    }
    auto view = std::make_shared<LiveMTKView>(Token{});
    detail::LiveViewImpl& impl = *view->impl_;
    impl.window = new SurfaceWindow(impl);
    impl.window->create();
    impl.context.setFormat(impl.window->requestedFormat());
    if (!impl.context.create()) {
        mtl::setError(error, "Cannot create an OpenGL 4.5 core context for the window");
        return nullptr;
    }
    impl.releaseSurface.setFormat(impl.context.format());
    impl.releaseSurface.create();
    if (!impl.current()) {
        mtl::setError(error, "Cannot make the window's OpenGL context current");
        return nullptr;
    }
    // libepoxy recognises a current GLX context only through libGL.so.1, which Qt's GLX
    // integration does not load itself (it links the vendor-neutral libraries).
    if (QGuiApplication::platformName() == "xcb") dlopen("libGL.so.1", RTLD_LAZY | RTLD_GLOBAL);
    if (!view->adoptDevice(error)) return nullptr;
    return view;
}

std::shared_ptr<LiveMTKView> LiveMTKView::createOnWaylandBackground(std::string* error, WaylandLayer layer) {
    if (QGuiApplication::instance() == nullptr) {
        mtl::setError(error, "The live view needs a QGuiApplication");
        return nullptr;
    }
    auto view = std::make_shared<LiveMTKView>(Token{});
    detail::LiveViewImpl& impl = *view->impl_;
    std::string problem;
    impl.background = WaylandBackground::connect(layer, &problem);
    if (!impl.background) {
        mtl::setError(error, "No Wayland background: " + problem);
        return nullptr;
    }
    impl.background->setChangeHandler([&impl] { impl.onExposed(); });
    impl.background->setFrameCallbackHandler([&impl] { impl.onFrameCallback(); });
    if (!impl.current()) {
        mtl::setError(error, "Cannot make the Wayland background's OpenGL context current");
        return nullptr;
    }
    if (!view->adoptDevice(error)) return nullptr;
    return view;
}

bool LiveMTKView::adoptDevice(std::string* error) {
    detail::LiveViewImpl& impl = *impl_;
    std::string problem;
    impl.device = mtl::createDeviceOnCurrentContext(&problem);
    if (!impl.device) {
        mtl::setError(error, "Cannot make the GPU device on the view's context: " + problem);
        return false;
    }
    setDevice(impl.device);
    defaultDeviceOwner = this;
    std::weak_ptr<mtl::Device> weak = impl.device;
    mtl::setSystemDefaultDeviceFactory([weak]() -> std::shared_ptr<mtl::Device> {
        std::shared_ptr<mtl::Device> device = weak.lock();
        if (!device) mtl::setError(nullptr, "the live view that carried the GPU device is gone");
        return device;
    });
    return true;
}

detail::LiveViewImplOwner::LiveViewImplOwner() = default;
detail::LiveViewImplOwner::~LiveViewImplOwner() = default;

LiveMTKView::LiveMTKView(Token) { impl_ = std::make_unique<detail::LiveViewImpl>(*this); }

LiveMTKView::~LiveMTKView() {
    if (defaultDeviceOwner == this) {
        defaultDeviceOwner = nullptr;
        mtl::setSystemDefaultDeviceFactory({});
    }
    // The device's GL objects go while the context is still current.
    impl_->currentForRelease();
    setDelegate(nullptr);
    impl_->drawable.reset();
    impl_->drawableTexture.reset();
    impl_->shown.reset();
    impl_->presented->reset();
    setDevice(nullptr);
    impl_->device.reset();
    // MTKView's own textures go next, then the context with the owner base.
    impl_->currentForRelease();
}

void LiveMTKView::setTextOverlay(std::optional<TextOverlay> overlay) {
    if (overlay == impl_->overlay) return;
    impl_->overlay = std::move(overlay);
    // A paused view shows the change at once; a running one at its next frame.
    if (isPaused()) renderNow();
}

const std::optional<TextOverlay>& LiveMTKView::textOverlay() const { return impl_->overlay; }

void LiveMTKView::setAppearHandler(std::function<void()> handler) {
    impl_->appearHandler = std::move(handler);
    impl_->appearArmed = true;
    if (impl_->exposed()) impl_->onExposed();
}

void* LiveMTKView::nativeWidget() {
    if (impl_->container) return impl_->container.data();
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) return nullptr;
    if (impl_->background) {
        // A stand-in for the hosting window's layout: the frames go to the background layer.
        impl_->container = new QWidget;
    } else if (impl_->window) {
        impl_->container = QWidget::createWindowContainer(impl_->window);
    } else {
        return nullptr;
    }
    impl_->container->setAttribute(Qt::WA_OpaquePaintEvent);
    impl_->watcher = std::make_unique<ParentWatcher>([impl = impl_.get()] { impl->appearArmed = true; });
    impl_->container->installEventFilter(impl_->watcher.get());
    return impl_->container.data();
}

void* LiveMTKView::nativeWindow() const { return impl_->window.data(); }

void LiveMTKView::showStandalone(int width, int height) {
    if (!impl_->window) return;
    impl_->window->resize(width, height);
    impl_->window->show();
}

bool LiveMTKView::makeCurrent() { return impl_->current(); }

bool LiveMTKView::isOnWaylandBackground() const { return impl_->background != nullptr; }

void LiveMTKView::placeOnBackground(const std::string& outputName, int x, int y) {
    if (impl_->background) impl_->background->place(outputName, x, y);
}

void LiveMTKView::removeFromBackground() {
    if (!impl_->background) return;
    impl_->background->remove();
    impl_->retime();
}

std::string LiveMTKView::backgroundOutput() const {
    return impl_->background ? impl_->background->outputName() : std::string();
}

bool LiveMTKView::renderNow() { return impl_->frame(nullptr, nullptr, nullptr, nullptr); }

bool LiveMTKView::renderAndRead(std::vector<std::uint8_t>& rgba, std::size_t& width, std::size_t& height,
                                std::string* error) {
    return impl_->frame(&rgba, &width, &height, error);
}

bool LiveMTKView::frameTimerActive() const { return impl_->timer.isActive(); }

double LiveMTKView::frameInterval() const { return static_cast<double>(impl_->periodNs()) / 1e9; }

std::uint64_t LiveMTKView::framesShown() const { return impl_->frames; }

std::shared_ptr<mtl::Drawable> LiveMTKView::nextDrawable() {
    if (!impl_->exposed()) return nullptr;
    std::size_t width = 0, height = 0;
    if (!drawablePixelSize(width, height)) return nullptr;
    mtl::TextureDescriptor d = mtl::TextureDescriptor::texture2DDescriptor(colorPixelFormat(), width, height, false);
    d.storageMode = mtl::StorageMode::Private;
    d.usage = mtl::TextureUsageRenderTarget | (framebufferOnly() ? 0u : mtl::TextureUsageShaderRead);
    const auto& t = impl_->drawableTexture;
    const bool reusable = t && t->deviceId() == device()->id() && t->width() == width && t->height() == height &&
                          t->pixelFormat() == d.pixelFormat && t->usage() == d.usage;
    if (!reusable) {
        impl_->drawable.reset();
        impl_->drawableTexture = makeTexture(d, "drawable texture");
        if (!impl_->drawableTexture) return nullptr;
        impl_->drawableTexture->setLabel("Drawable");
        impl_->drawable = std::make_shared<LiveDrawable>(impl_->drawableTexture, impl_->presented);
    }
    return impl_->drawable;
}

int LiveMTKView::displayRefreshRate() const {
    const QScreen* screen = impl_ && impl_->window ? impl_->window->screen() : nullptr;
    const double rate = screen ? screen->refreshRate() : 0.0;
    return rate >= 1.0 && rate < 10000.0 ? static_cast<int>(std::lround(rate)) : 0;
}

void LiveMTKView::framePacingChanged() {
    // A new rate takes effect from the next tick on.
    if (impl_) {
        impl_->timer.stop();
        impl_->retime();
    }
}

}  // namespace mtk::live
