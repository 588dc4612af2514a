// Qt side of the window-backed view. Every GL call goes through the GPU device on the window's
// context: the frame is presented, the overlay composited over it (Device::compositeTexture), and a
// window with nothing to show gets a black texture presented.
#include "platform/mtk/live/LiveMTKView.h"

#include <QEvent>
#include <QGuiApplication>
#include <QImage>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QPixmap>
#include <QPointer>
#include <QScreen>
#include <QSurfaceFormat>
#include <QTimer>
#include <QApplication>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/mtk/live/FrameTimer.h"
#include "platform/mtk/live/OverlayLayer.h"
#include "platform/mtk/live/WaylandBackground.h"
#include "platform/mtk/live/X11Visibility.h"
#if MTK_LIVE_X11_SCALED
#include "platform/mtk/live/X11ScaledPresenter.h"
#endif
#include "platform/mtl/Device.h"
#include "platform/system/process/UserLine.h"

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

}  // namespace

struct detail::LiveViewImpl {
    LiveMTKView& view;
    QOpenGLContext ownContext;
    // Its own, or the first view's for a view that shares it (kept alive by `first`).
    QOpenGLContext* context = &ownContext;
    std::shared_ptr<LiveMTKView> first;
    // Where the context is made current before the window is first shown, and to release GL
    // objects once the window is gone (a window taken down with the widgets around it before the
    // view).
    QOffscreenSurface releaseSurface;
    QPointer<SurfaceWindow> window;
    bool windowBound = false;
    // Whether anything of the window can be seen; null where that is not known (always seen).
    std::unique_ptr<X11Visibility> visibility;
    // On a Wayland background layer instead of the window: its own context and surface.
    std::unique_ptr<WaylandBackground> background;
    QPointer<QWidget> container;
    std::unique_ptr<ParentWatcher> watcher;
    FrameTimer timer{[this] { tick(); }};
    // Out of sight this long (covered, hidden), the view lets its transient targets go as a pause does.
    static constexpr int HIDDEN_RELEASE_MS = 3000;
    // What a frame's compiling may take of one turn of the event loop (Device::setFirstDrawBudget),
    // so that a lock or anything else said during a first frame is followed within it.
    static constexpr double FIRST_DRAW_BUDGET_S = 0.1;
    // While a frame's programs are being compiled, its next turn comes this long after the last,
    // so that what the event loop has to do meanwhile is done between them.
    static constexpr int COMPILE_GAP_MS = 50;
    QTimer compileTurn;
    bool compiling = false;
    QTimer hiddenRelease;
    // A frame skipped while the compositor had not called back the previous one, drawn when it does.
    bool frameOwed = false;
    std::shared_ptr<mtl::Device> device;

    std::shared_ptr<mtl::Drawable> drawable;
    std::shared_ptr<mtl::Texture> drawableTexture;
    std::shared_ptr<std::shared_ptr<mtl::Texture>> presented = std::make_shared<std::shared_ptr<mtl::Texture>>();
    std::shared_ptr<mtl::Texture> shown;  // the last presented texture, drawn again when a frame presents none
    std::uint64_t frames = 0;
    QSize framedPixels;
    bool toldFitted = false;
#if MTK_LIVE_X11_SCALED
    // For a window beyond the renderer's limits: the frames scaled by the X server, the window
    // never bound as a GL surface (X11ScaledPresenter.h); none where the server cannot.
    std::unique_ptr<X11ScaledPresenter> serverScaling;
    WId serverScalingWindow = 0;
    bool serverScalingRefused = false;
    const OverlayImage noOverlay;
#endif

    std::optional<TextOverlay> overlay;
    std::function<void()> appearHandler;
    bool appearArmed = true;

    OverlayLayer overlayLayer;
    // Presented where a window has nothing else to show.
    std::shared_ptr<mtl::Texture> black;

    explicit LiveViewImpl(LiveMTKView& v) : view(v) {
        compileTurn.setSingleShot(true);
        QObject::connect(&compileTurn, &QTimer::timeout, [this] { tick(); });
        hiddenRelease.setSingleShot(true);
        QObject::connect(&hiddenRelease, &QTimer::timeout, [this] {
            if (!exposed() && !view.isPaused()) view.releaseTransientTargets();
        });
    }

    ~LiveViewImpl() {
#if MTK_LIVE_X11_SCALED
        serverScaling.reset();  // its pictures are of the window
#endif
        if (container) {
            delete container.data();  // takes the window with it
        } else if (window) {
            delete window.data();
        }
    }

    // The window, with its visibility followed where the server tells it.
    void makeWindow();
    // A background surface's changes, frame callbacks and coverings drive the frames.
    void followBackground();

    bool current() {
        if (background) return background->makeCurrent();
        if (!window) return false;
        if (scaledByServer()) return context->makeCurrent(&releaseSurface);
        // Some drivers (Mesa's software one) size a window's buffers at its first binding and take
        // a new size only at a swap: bound before the window has its size, its first frame would
        // need a swap of a cleared buffer in the old size, a black square on screen.
        if (!windowBound) {
            if (!window->isExposed()) return context->makeCurrent(&releaseSurface);
            windowBound = true;
            framedPixels = pixelSize();
        }
        return context->makeCurrent(window);
    }

    // Current on the window, or without it on the release surface; false once neither can be had,
    // and GL objects are then left to the context's end.
    bool currentForRelease() {
        if (current()) return true;
        // A background layer's context has no other surface; its objects go with it.
        if (background) return false;
        if (QGuiApplication::instance() == nullptr || !context->isValid() || !releaseSurface.isValid()) return false;
        return context->makeCurrent(&releaseSurface);
    }

    bool exposed() const {
        if (background) return background->isMapped() && !background->covered();
        return window && window->isExposed() && !(visibility && visibility->covered());
    }

    // Whether the window is beyond the renderer's limits and the X server scales its frames.
    bool scaledByServer() {
#if MTK_LIVE_X11_SCALED
        if (background || !window || serverScalingRefused || !device) return false;
        const QSize pixels = pixelSize();
        const DrawableSize whole{static_cast<double>(pixels.width()), static_cast<double>(pixels.height())};
        if (view.drawableSizeFitting(whole) == whole) {
            serverScaling.reset();  // a window within the limits again: its pixmaps go
            return false;
        }
        if (serverScaling && serverScalingWindow != window->winId()) serverScaling.reset();
        if (!serverScaling) {
            serverScalingWindow = window->winId();
            std::string why;
            serverScaling = X11ScaledPresenter::create(window->winId(), &why);
            if (!serverScaling) {
                serverScalingRefused = true;
                sys::sayLine("the window is beyond the OpenGL renderer's limits, and the X server cannot scale the frames "
                             "(" + why + "): they are scaled by OpenGL");
                return false;
            }
        }
        return true;
#else
        return false;
#endif
    }

    double pixelRatio() const { return background ? background->scale() : window->devicePixelRatio(); }

    QSize pixelSize() const {
        if (background) return QSize(background->pixelWidth(), background->pixelHeight());
        return window->size() * window->devicePixelRatio();
    }

    void swap() {
        if (background) {
            background->swapBuffers();
        } else {
            context->swapBuffers(window);
        }
    }

    void retime() {
        const bool run = !view.isPaused() && exposed();
        if (!run) {
            timer.stop();
            // Paused, they are let go already.
            if (!view.isPaused() && !hiddenRelease.isActive()) hiddenRelease.start(HIDDEN_RELEASE_MS);
            return;
        }
        hiddenRelease.stop();
        // Owed to a compositor that has not called back: its callback restarts the ticks.
        if (waitingForCompositor()) {
            timer.stop();
            return;
        }
        timer.start(periodNs());
    }

    std::int64_t periodNs() const {
        return static_cast<std::int64_t>(1e9 / std::max(1, view.framesPerSecond()));
    }

    bool waitingForCompositor() {
        if (frameOwed && !(background && background->awaitingFrameCallback())) frameOwed = false;
        return frameOwed;
    }

    void tick() {
        view.renderNow();
        // A frame owed to the compositor stops the ticks until its callback comes.
        if (view.isPaused() || !exposed() || waitingForCompositor()) return;
        // The compile turn ticks next, whatever ended this frame early.
        if (compiling) {
            timer.stop();
            if (!compileTurn.isActive()) compileTurn.start(COMPILE_GAP_MS);
            return;
        }
        timer.next(periodNs());
    }

    // Inside the connection's dispatch: the frame is drawn on the next turn of the event loop.
    void onFrameCallback() {
        if (!frameOwed) return;
        frameOwed = false;
        if (exposed()) timer.soon();
    }

    // Covered, it asks for no frames; any of it shown again, it draws on the next turn, through
    // the timer: a frame drawn inside the event's handling would hold up the events after it.
    void onVisibilityChanged() {
        retime();
        if (exposed()) timer.soon();
    }

    void onExposed() {
        if (visibility) visibility->reselect();
        if (exposed() && appearArmed && appearHandler) {
            appearArmed = false;
            QTimer::singleShot(0, timer.context(), [this] {
                current();
                if (appearHandler) appearHandler();
            });
        }
        retime();
        if (exposed() && view.isPaused()) timer.soon();  // repaint what was shown last
    }

    // Black over the whole window, where there is nothing else to show.
    void presentBlack(QSize pixels) {
        if (!device) return;
        if (!black) {
            mtl::TextureDescriptor d = mtl::TextureDescriptor::texture2DDescriptor(mtl::PixelFormat::BGRA8Unorm, 1, 1, false);
            d.usage = mtl::TextureUsageShaderRead | mtl::TextureUsageRenderTarget;
            d.storageMode = mtl::StorageMode::Private;
            black = device->newTexture(d);
            const std::uint8_t opaque[4] = {0, 0, 0, 255};
            if (black && !black->replaceRegion(mtl::Region::make2D(0, 0, 1, 1), 0, opaque, 4)) black.reset();
            if (!black) return;
            black->setLabel("Black");
        }
        device->presentTexture(*black, static_cast<std::size_t>(pixels.width()), static_cast<std::size_t>(pixels.height()));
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
        const bool serverScaled = scaledByServer();
#if MTK_LIVE_X11_SCALED
        if (serverScaled && !serverScaling->caughtUp()) {
            // The next tick draws, once the server is done.
            if (error) *error = "the X server has not shown the last frame yet";
            return false;
        }
#endif
        // A background surface takes its new size with the next buffer; a cleared one there would
        // show as a black frame.
        if (!background && !serverScaled && pixels != framedPixels) {
            // The driver takes the window's new size only at a swap: one swap of a cleared buffer
            // first, so this frame lands in buffers of the right size.
            framedPixels = pixels;
            presentBlack(pixels);
            swap();
        }
        const DrawableSize window{static_cast<double>(pixels.width()), static_cast<double>(pixels.height())};
        const DrawableSize drawn = view.drawableSizeFitting(window);
        // Beyond the renderer's limits (a huge screen): drawn smaller and scaled onto the window.
        if (drawn != window && !toldFitted) {
            toldFitted = true;
            sys::sayLine("the window's " + std::to_string(pixels.width()) + "x" + std::to_string(pixels.height()) +
                         " pixels are beyond what the OpenGL renderer draws into: the wallpaper is drawn at " +
                         std::to_string(static_cast<long>(drawn.width)) + "x" +
                         std::to_string(static_cast<long>(drawn.height)) + " and scaled onto it" +
                         (serverScaled ? " by the X server" : ""));
        }
        view.setDrawableSize(drawn);
        bool heldBack = drawOnce();
        // A read is of the whole frame.
        while (read && heldBack) heldBack = drawOnce();
        compiling = heldBack;
        if (heldBack) {
            // The rest of its programs are compiled on the next turns; what the window shows stays
            // meanwhile (nothing of ours before the first whole frame).
            compileTurn.start(COMPILE_GAP_MS);
            if (error) *error = "the frame's programs are being compiled";
            return false;
        }
#if MTK_LIVE_X11_SCALED
        if (serverScaled) return presentScaledByServer(pixels, ratio, read, readW, readH, error);
#endif
        if (background && !shown) {
            // Until the scene's first frame the compositor's own background stays, not black.
            if (error) *error = "the scene has presented no frame yet";
            return false;
        }
        if (!shown || !device ||
            !device->presentTexture(*shown, static_cast<std::size_t>(pixels.width()),
                                    static_cast<std::size_t>(pixels.height()))) {
            presentBlack(pixels);
        }
        if (overlay && device) overlayLayer.composite(*device, *overlay, pixels, ratio);
        swap();
        ++frames;
        if (read && !readWindow(*read, *readW, *readH, error)) return false;
        return true;
    }

#if MTK_LIVE_X11_SCALED
    bool presentScaledByServer(QSize pixels, double ratio, std::vector<std::uint8_t>* read, std::size_t* readW,
                               std::size_t* readH, std::string* error) {
        const OverlayImage& text = overlay ? overlayLayer.image(*overlay, pixels, ratio) : noOverlay;
        std::string problem;
        if (!serverScaling->present(shown.get(), pixels.width(), pixels.height(), text, problem)) {
            sys::sayOnce("server scaling", "the frame cannot be shown scaled by the X server: " + problem);
            if (error) *error = problem;
            return false;
        }
        ++frames;
        return !read || readWindow(*read, *readW, *readH, error);
    }
#endif

    // One frame drawn; true when the device held back draws of programs it had not compiled yet
    // (FIRST_DRAW_BUDGET_S), and the frame is not taken for the one to show.
    bool drawOnce() {
        const std::uint64_t before = device ? device->counters().heldBackDraws : 0;
        presented->reset();
        view.draw();
        const bool heldBack = device && device->counters().heldBackDraws != before;
        if (*presented && !heldBack) shown = *presented;
        presented->reset();
        return heldBack;
    }

    // What the window shows, as the X server has it.
    bool readWindow(std::vector<std::uint8_t>& rgba, std::size_t& width, std::size_t& height, std::string* error) {
        QScreen* screen = window ? window->screen() : nullptr;
        const QImage shot = screen ? screen->grabWindow(window->winId()).toImage().convertToFormat(QImage::Format_RGBA8888)
                                   : QImage();
        if (shot.isNull()) {
            if (error) *error = background ? "a background layer's pixels cannot be read back" : "the window cannot be read back";
            return false;
        }
        width = static_cast<std::size_t>(shot.width());
        height = static_cast<std::size_t>(shot.height());
        rgba.resize(width * height * 4);
        for (std::size_t y = 0; y < height; ++y) {
            std::copy_n(shot.constScanLine(static_cast<int>(y)), width * 4, rgba.data() + y * width * 4);
        }
        return true;
    }
};

void detail::LiveViewImpl::makeWindow() {
    window = new SurfaceWindow(*this);
    window->create();
#if MTK_LIVE_X11_VISIBILITY
    visibility = X11Visibility::follow(*window, [this] { onVisibilityChanged(); });
#endif
}

void detail::LiveViewImpl::followBackground() {
    background->setChangeHandler([this] { onExposed(); });
    background->setFrameCallbackHandler([this] { onFrameCallback(); });
    background->setCoveredHandler([this] { onVisibilityChanged(); });
}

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
    impl.makeWindow();
    impl.ownContext.setFormat(impl.window->requestedFormat());
    if (!impl.ownContext.create()) {
        mtl::setError(error, "Cannot create an OpenGL 4.5 core context for the window");
        return nullptr;
    }
    impl.releaseSurface.setFormat(impl.context->format());
    impl.releaseSurface.create();
    if (!impl.current()) {
        mtl::setError(error, "Cannot make the window's OpenGL context current");
        return nullptr;
    }
    if (!view->adoptDevice(error)) return nullptr;
    return view;
}

std::shared_ptr<LiveMTKView> LiveMTKView::createSharing(const std::shared_ptr<LiveMTKView>& first, std::string* error) {
    if (!first || !(first->impl_->window || first->impl_->background) || !first->impl_->device ||
        QGuiApplication::instance() == nullptr) {
        mtl::setError(error, "a further view needs a first view on screen with its GPU device");
        return nullptr;
    }
    auto view = std::make_shared<LiveMTKView>(Token{});
    detail::LiveViewImpl& impl = *view->impl_;
    impl.first = first;
    if (first->impl_->background) {
        impl.background = WaylandBackground::share(*first->impl_->background);
        if (!impl.background) {
            mtl::setError(error, "no further surface on the Wayland background");
            return nullptr;
        }
        impl.followBackground();
    } else {
        impl.context = first->impl_->context;
        impl.makeWindow();
        impl.releaseSurface.setFormat(impl.context->format());
        impl.releaseSurface.create();
    }
    impl.device = first->impl_->device;
    view->setDevice(impl.device);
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
    impl.followBackground();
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
    impl.device->setFirstDrawBudget(detail::LiveViewImpl::FIRST_DRAW_BUDGET_S);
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
    impl_->overlayLayer.release();
    impl_->black.reset();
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

bool LiveMTKView::frameTimerActive() const { return impl_->timer.active(); }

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

// A pause may come while another view's context is current, or none (the window gone).
bool LiveMTKView::makeDeviceCurrent() { return impl_ && impl_->currentForRelease(); }

void LiveMTKView::framePacingChanged() {
    // A new rate takes effect from the next tick on.
    if (impl_) {
        impl_->timer.stop();
        impl_->retime();
    }
}

}  // namespace mtk::live
