/*
 * Puts an OpenGL-drawn surface on a wlr-layer-shell background or bottom layer, over its own
 * Wayland connection with an OpenGL 4.5 core EGL context that can be current without a surface.
 * connect binds the compositor, layer shell, xdg-output, foreign-toplevel and output globals
 * within bounded round trips, then hands socket reads to a QSocketNotifier and flushes whenever
 * the Qt loop is about to block. place and remove create and destroy the layer surface on a chosen
 * output. Configures, output changes and closings are only recorded inside libwayland's dispatch
 * and acted on from zero-delay timers. share makes a sibling on the first's connection, context,
 * outputs and windows.
 */
#include "platform/mtk/live/WaylandBackground.h"

#include "platform/system/process/UserLine.h"

#include <epoxy/egl.h>
#include <wayland-client.h>
#include <wayland-egl.h>

// The protocol names a request argument "namespace".
#define namespace layer_namespace
#include "wlr-layer-shell-unstable-v1-client-protocol.h"
#undef namespace
#include "wlr-foreign-toplevel-management-unstable-v1-client-protocol.h"
#include "xdg-output-unstable-v1-client-protocol.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QObject>
#include <QSocketNotifier>
#include <QTimer>

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <list>

#include "platform/mtk/live/CompositorLoss.h"
#include "platform/mtk/live/SwayTree.h"

namespace mtk::live {

namespace {

// The namespace string given to the layer shell with each layer surface.
const char* const LAYER_NAMESPACE = "wallpaper";

// A failed EGL surface is made again after this long.
constexpr int SURFACE_RETRY_MS = 500;

// Process-wide, set by setFaultsForTesting. withoutXdgOutput skips binding xdg-output, and
// failingSurfaces counts down EGL surfaces made to fail with EGL_BAD_ALLOC.
WaylandBackgroundFaults faults;

void setProblem(std::string* error, std::string text) {
    if (error) *error = std::move(text);
}

// answered when the sync callback came, failed on a socket or protocol error, silent when the
// deadline passed first.
enum class Answer { answered, failed, silent };

// One round trip with a bound: a compositor that takes the connection and never answers must not
// hold the start (libwayland's own round trip waits for good).
Answer roundTrip(wl_display* display, std::chrono::steady_clock::time_point deadline) {
    // Set by the sync callback through the listener's data pointer, which is this local, so the
    // callback is destroyed before returning in every case.
    bool done = false;
    static constexpr wl_callback_listener SYNC_LISTENER = {
        [](void* data, wl_callback*, std::uint32_t) { *static_cast<bool*>(data) = true; }};
    wl_callback* sync = wl_display_sync(display);
    wl_callback_add_listener(sync, &SYNC_LISTENER, &done);
    Answer answer = Answer::answered;
    while (!done) {
        // Events already queued are dispatched first, since the sync's answer may be among them.
        if (wl_display_dispatch_pending(display) < 0) {
            answer = Answer::failed;
            break;
        }
        if (done) break;
        // prepare_read fails while events are queued; the loop goes back to dispatch them before
        // reading.
        if (wl_display_prepare_read(display) != 0) continue;  // events queued meanwhile: dispatch them
        const int flushed = wl_display_flush(display);
        // EAGAIN means the socket is full. The rest is flushed on a later turn, and poll also
        // waits for room to write meanwhile.
        if (flushed < 0 && errno != EAGAIN) {
            wl_display_cancel_read(display);
            answer = Answer::failed;
            break;
        }
        // Whole milliseconds left, truncated: 0.4 ms counts as none and ends the trip as silent.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            wl_display_cancel_read(display);
            answer = Answer::silent;
            break;
        }
        pollfd ready{wl_display_get_fd(display), static_cast<short>(POLLIN | (flushed < 0 ? POLLOUT : 0)), 0};
        const int polled = poll(&ready, 1, static_cast<int>(left.count()));
        // A wake-up with nothing to read must cancel the prepared read, so the next turn can
        // prepare again.
        if (polled <= 0 || !(ready.revents & (POLLIN | POLLERR | POLLHUP))) {
            wl_display_cancel_read(display);
            continue;  // the deadline, a signal, or room to write: looked at on the next turn
        }
        if (wl_display_read_events(display) < 0) {
            answer = Answer::failed;
            break;
        }
    }
    wl_callback_destroy(sync);
    return answer;
}

// WAYLAND_ANSWER_SECONDS from now in the clock's own units. connect passes one deadline to both
// its round trips, so together they stay within it.
std::chrono::steady_clock::time_point answerDeadline() {
    return std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                                  std::chrono::duration<double>(WAYLAND_ANSWER_SECONDS));
}

// The globals bound from the registry. A null one was not offered, or, for xdg-output, was skipped
// by a fault.
struct Globals {
    wl_compositor* compositor = nullptr;
    zwlr_layer_shell_v1* layerShell = nullptr;
    zxdg_output_manager_v1* xdgOutputs = nullptr;
    zwlr_foreign_toplevel_manager_v1* toplevels = nullptr;
};

}  // namespace

struct WaylandBackground::Impl {
    struct Output {
        // The Impl whose registry bound this output; done events reach outputSettled through it.
        Impl* owner = nullptr;
        // The registry name, matched in globalRemove.
        std::uint32_t global = 0;
        wl_output* output = nullptr;
        zxdg_output_v1* xdg = nullptr;
        WaylandOutputInfo info;
        // wl_output's own position and mode, for compositors without xdg-output.
        int modeWidth = 0, modeHeight = 0;
        // Set by the first xdg-output position or size; from then on wl_output's geometry and mode
        // no longer set the position and size.
        bool logicalKnown = false;
        // Named by wl_output itself (version 4), which xdg-output's deprecated name does not override.
        bool named = false;
    };

    // Another client's window, as the compositor's foreign-toplevel list says; its states and
    // outputs are double-buffered until its done event.
    struct Toplevel {
        Impl* owner = nullptr;
        zwlr_foreign_toplevel_handle_v1* handle = nullptr;
        // outputs and covering are what the last done event applied; enter, leave and state only
        // change the pending copies.
        std::vector<wl_output*> outputs, pendingOutputs;
        bool covering = false, pendingCovering = false;  // maximised or fullscreen, not minimised
    };

    wl_display* display = nullptr;
    wl_registry* registry = nullptr;
    Globals globals;
    // A surface that shares another's connection and context (a further output's) reads that
    // one's outputs and windows, and is told of their changes by it.
    Impl* host = nullptr;
    // Added in share and removed in each sibling's destructor. Output removals, settled outputs
    // and covering are passed on through it.
    std::vector<Impl*> siblings;
    Impl& root() { return host ? *host : *this; }
    // A list, so the Output and Toplevel addresses given to listeners stay valid as others come
    // and go.
    std::list<Output> outputs;  // stable addresses: each is a listener's data
    std::list<Toplevel> toplevels;
    std::unique_ptr<SwayTree> swayTree;
    bool covered = false;
    std::function<void()> coveredChanged;

    EGLDisplay eglDisplay = EGL_NO_DISPLAY;
    EGLConfig eglConfig = nullptr;
    EGLContext eglContext = EGL_NO_CONTEXT;

    // The surface and what it was asked for.
    wl_surface* surface = nullptr;
    zwlr_layer_surface_v1* layer = nullptr;
    wl_egl_window* eglWindow = nullptr;
    EGLSurface eglSurface = EGL_NO_SURFACE;
    WaylandLayer shellLayer = WaylandLayer::background;
    // The callback asked for with the last frame, until the compositor answers it.
    wl_callback* frameCallback = nullptr;
    std::function<void()> frameCalledBack;
    // Points into root().outputs; cleared by destroySurface, and by globalRemove through it before
    // that output is erased.
    Output* on = nullptr;
    // Whether a surface is wanted: replaceLater and outputSettled rebuild only while it is set.
    bool placed = false;
    std::string wantedName;
    int wantedX = 0, wantedY = 0;
    // The logical size from the last applied configure; zero before it, after destroySurface and
    // once broken.
    int width = 0, height = 0;
    std::uint64_t commits = 0;
    // The last configure, applied on the next turn of the loop: its serial (acked then) and size.
    bool configurePending = false;
    std::uint32_t configureSerial = 0;
    std::uint32_t configureWidth = 0, configureHeight = 0;
    // Keeps one retry timer at a time however often makeEglSurface fails.
    bool retryPending = false;

    // The owner of every timer and connection made here, so none runs after the Impl is destroyed.
    QObject context;
    QSocketNotifier* notifier = nullptr;
    std::function<void()> changed;
    // Set once the connection reports an error; from then on nothing is dispatched, configured or
    // drawn.
    bool broken = false;

    void notify() {
        if (changed) changed();
    }

    // --- registry
    static void global(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
                       std::uint32_t version) {
        // Only the root Impl has a registry, so every global is bound onto it. Versions are capped
        // to the ones the generated protocol code here handles.
        auto* self = static_cast<Impl*>(data);
        if (std::strcmp(interface, wl_compositor_interface.name) == 0) {
            self->globals.compositor = static_cast<wl_compositor*>(
                wl_registry_bind(registry, name, &wl_compositor_interface, std::min<std::uint32_t>(version, 4)));
        } else if (std::strcmp(interface, zwlr_layer_shell_v1_interface.name) == 0) {
            self->globals.layerShell = static_cast<zwlr_layer_shell_v1*>(
                wl_registry_bind(registry, name, &zwlr_layer_shell_v1_interface, std::min<std::uint32_t>(version, 4)));
        } else if (std::strcmp(interface, zxdg_output_manager_v1_interface.name) == 0 && !faults.withoutXdgOutput) {
            self->globals.xdgOutputs = static_cast<zxdg_output_manager_v1*>(
                wl_registry_bind(registry, name, &zxdg_output_manager_v1_interface, std::min<std::uint32_t>(version, 3)));
            // Outputs announced before the manager get their xdg-output now; later ones get it on
            // arrival through watchLogical.
            for (Output& o : self->outputs) self->watchLogical(o);
        } else if (std::strcmp(interface, zwlr_foreign_toplevel_manager_v1_interface.name) == 0) {
            self->globals.toplevels = static_cast<zwlr_foreign_toplevel_manager_v1*>(wl_registry_bind(
                registry, name, &zwlr_foreign_toplevel_manager_v1_interface, std::min<std::uint32_t>(version, 3)));
            zwlr_foreign_toplevel_manager_v1_add_listener(self->globals.toplevels, &TOPLEVELS_LISTENER, self);
        } else if (std::strcmp(interface, wl_output_interface.name) == 0) {
            // emplace_back in a list keeps the element's address, which the listener keeps as its
            // data.
            Output& o = self->outputs.emplace_back();
            o.owner = self;
            o.global = name;
            o.output = static_cast<wl_output*>(
                wl_registry_bind(registry, name, &wl_output_interface, std::min<std::uint32_t>(version, 4)));
            wl_output_add_listener(o.output, &OUTPUT_LISTENER, &o);
            self->watchLogical(o);
        }
    }

    static void globalRemove(void* data, wl_registry*, std::uint32_t name) {
        auto* self = static_cast<Impl*>(data);
        for (auto it = self->outputs.begin(); it != self->outputs.end(); ++it) {
            if (it->global != name) continue;
            // Surfaces on the removed output are destroyed before the output is released and
            // erased, since their layer surfaces and `on` refer to it.
            const bool wasOurs = self->on == &*it;
            if (wasOurs) self->destroySurface();
            for (Impl* sibling : self->siblings) {
                if (sibling->on != &*it) continue;
                sibling->destroySurface();
                sibling->replaceLater();
            }
            if (it->xdg) zxdg_output_v1_destroy(it->xdg);
            for (Toplevel& t : self->toplevels) {
                // The output is dropped from every window's lists, so no stale proxy can match a
                // later output in recomputeCovered.
                for (auto* on : {&t.outputs, &t.pendingOutputs}) on->erase(std::remove(on->begin(), on->end(), it->output), on->end());
            }
            releaseOutput(it->output);
            self->outputs.erase(it);
            // The compositor may not close a surface whose output went: move it ourselves.
            if (wasOurs) self->replaceLater();
            // A global name matches at most one output, so the search ends here.
            return;
        }
    }

    static constexpr wl_registry_listener REGISTRY_LISTENER = {global, globalRemove};

    // --- outputs
    // wl_output's release request came with version 3.
    static void releaseOutput(wl_output* output) {
        // Version 3 brought wl_output's release request; older bindings can only be destroyed on
        // the client's side.
        if (wl_output_get_version(output) >= 3) wl_output_release(output);
        else wl_output_destroy(output);
    }

    void watchLogical(Output& o) {
        // Needs the manager and no xdg-output yet. It is called both when an output arrives and
        // when the manager does, so each output gets exactly one whichever comes first.
        if (!globals.xdgOutputs || o.xdg) return;
        o.xdg = zxdg_output_manager_v1_get_xdg_output(globals.xdgOutputs, o.output);
        zxdg_output_v1_add_listener(o.xdg, &XDG_OUTPUT_LISTENER, &o);
    }

    static void outputGeometry(void* data, wl_output*, std::int32_t x, std::int32_t y, std::int32_t, std::int32_t,
                               std::int32_t, const char*, const char*, std::int32_t) {
        auto* o = static_cast<Output*>(data);
        // wl_output's position is used only until xdg-output gives a logical one.
        if (!o->logicalKnown) {
            o->info.x = x;
            o->info.y = y;
        }
    }
    static void outputMode(void* data, wl_output*, std::uint32_t flags, std::int32_t w, std::int32_t h, std::int32_t) {
        auto* o = static_cast<Output*>(data);
        // Only the current mode sets the size; other advertised modes are ignored.
        if (flags & WL_OUTPUT_MODE_CURRENT) {
            o->modeWidth = w;
            o->modeHeight = h;
        }
    }
    static void outputDone(void* data, wl_output*) {
        auto* o = static_cast<Output*>(data);
        if (!o->logicalKnown) {
            // Without xdg-output the logical size is the mode divided by the scale: 3840×2160 at
            // scale 2 gives 1920×1080. A zero scale is treated as 1.
            o->info.width = o->modeWidth / std::max(1, o->info.scale);
            o->info.height = o->modeHeight / std::max(1, o->info.scale);
        }
        // Both done events end at outputSettled, where the wanted output may now be found.
        o->owner->outputSettled();
    }
    static void outputScale(void* data, wl_output*, std::int32_t factor) {
        // A factor below 1 is taken as 1, so sizes are never divided by zero or negated.
        static_cast<Output*>(data)->info.scale = std::max(1, factor);
    }
    static void outputName(void* data, wl_output*, const char* name) {
        auto* o = static_cast<Output*>(data);
        o->info.name = name;
        // Marks the name as wl_output's own, which xdgName then leaves alone.
        o->named = true;
    }
    static void outputDescription(void*, wl_output*, const char*) {}
    static constexpr wl_output_listener OUTPUT_LISTENER = {outputGeometry, outputMode,      outputDone,
                                                           outputScale,    outputName,      outputDescription};

    static void xdgPosition(void* data, zxdg_output_v1*, std::int32_t x, std::int32_t y) {
        auto* o = static_cast<Output*>(data);
        o->logicalKnown = true;
        o->info.x = x;
        o->info.y = y;
    }
    static void xdgSize(void* data, zxdg_output_v1*, std::int32_t w, std::int32_t h) {
        auto* o = static_cast<Output*>(data);
        o->logicalKnown = true;
        o->info.width = w;
        o->info.height = h;
    }
    static void xdgDone(void* data, zxdg_output_v1*) { static_cast<Output*>(data)->owner->outputSettled(); }
    static void xdgName(void* data, zxdg_output_v1*, const char* name) {
        auto* o = static_cast<Output*>(data);
        if (!o->named) o->info.name = name;
    }
    static void xdgDescription(void*, zxdg_output_v1*, const char*) {}
    static constexpr zxdg_output_v1_listener XDG_OUTPUT_LISTENER = {xdgPosition, xdgSize, xdgDone, xdgName,
                                                                    xdgDescription};

    // --- other clients' windows
    static void toplevelCreated(void* data, zwlr_foreign_toplevel_manager_v1*, zwlr_foreign_toplevel_handle_v1* handle) {
        auto* self = static_cast<Impl*>(data);
        // The listener's data is this list element's address, which stays valid until
        // toplevelClosed erases it.
        Toplevel& t = self->toplevels.emplace_back();
        t.owner = self;
        t.handle = handle;
        zwlr_foreign_toplevel_handle_v1_add_listener(handle, &TOPLEVEL_LISTENER, &t);
    }
    static void toplevelsFinished(void* data, zwlr_foreign_toplevel_manager_v1* manager) {
        auto* self = static_cast<Impl*>(data);
        // The manager is destroyed and forgotten, so the destructor does not destroy it again.
        // Handles already known stay until their closed events.
        zwlr_foreign_toplevel_manager_v1_destroy(manager);
        self->globals.toplevels = nullptr;
    }
    static constexpr zwlr_foreign_toplevel_manager_v1_listener TOPLEVELS_LISTENER = {toplevelCreated, toplevelsFinished};

    static void toplevelTitle(void*, zwlr_foreign_toplevel_handle_v1*, const char*) {}
    static void toplevelAppId(void*, zwlr_foreign_toplevel_handle_v1*, const char*) {}
    static void toplevelEnter(void* data, zwlr_foreign_toplevel_handle_v1*, wl_output* output) {
        // Only the pending list changes; done makes it current.
        static_cast<Toplevel*>(data)->pendingOutputs.push_back(output);
    }
    static void toplevelLeave(void* data, zwlr_foreign_toplevel_handle_v1*, wl_output* output) {
        auto& on = static_cast<Toplevel*>(data)->pendingOutputs;
        on.erase(std::remove(on.begin(), on.end(), output), on.end());
    }
    static void toplevelState(void* data, zwlr_foreign_toplevel_handle_v1*, wl_array* states) {
        bool large = false, minimised = false;
        const auto* state = static_cast<const std::uint32_t*>(states->data);
        // The states form an array of 32-bit values. Covering needs maximised or fullscreen and
        // not minimised, so [maximised, minimised] gives false.
        for (std::size_t i = 0; i < states->size / sizeof(std::uint32_t); ++i) {
            large = large || state[i] == ZWLR_FOREIGN_TOPLEVEL_HANDLE_V1_STATE_MAXIMIZED ||
                    state[i] == ZWLR_FOREIGN_TOPLEVEL_HANDLE_V1_STATE_FULLSCREEN;
            minimised = minimised || state[i] == ZWLR_FOREIGN_TOPLEVEL_HANDLE_V1_STATE_MINIMIZED;
        }
        static_cast<Toplevel*>(data)->pendingCovering = large && !minimised;
    }
    static void toplevelDone(void* data, zwlr_foreign_toplevel_handle_v1*) {
        auto* t = static_cast<Toplevel*>(data);
        // pendingOutputs is copied rather than cleared, so later enter and leave events edit the
        // full set.
        t->outputs = t->pendingOutputs;
        t->covering = t->pendingCovering;
        t->owner->recomputeCovered();
    }
    static void toplevelClosed(void* data, zwlr_foreign_toplevel_handle_v1* handle) {
        auto* t = static_cast<Toplevel*>(data);
        // The owner is read before the element is erased, since t points into the list being
        // changed.
        Impl* self = t->owner;
        zwlr_foreign_toplevel_handle_v1_destroy(handle);
        // Compares addresses, so only this window's entry goes.
        self->toplevels.remove_if([t](const Toplevel& each) { return &each == t; });
        self->recomputeCovered();
    }
    static void toplevelParent(void*, zwlr_foreign_toplevel_handle_v1*, zwlr_foreign_toplevel_handle_v1*) {}
    static constexpr zwlr_foreign_toplevel_handle_v1_listener TOPLEVEL_LISTENER = {
        toplevelTitle, toplevelAppId, toplevelEnter, toplevelLeave, toplevelState, toplevelDone, toplevelClosed,
        toplevelParent};

    // Covered: sway's tree, where it answers, knows which windows are visible (the foreign list
    // also names windows on workspaces not shown); elsewhere a maximised or fullscreen window on
    // our output covers it.
    void recomputeCovered() {
        // Siblings first, each on its own output. The windows and the tree are read from the root,
        // since only the root binds them.
        for (Impl* sibling : siblings) sibling->recomputeCovered();
        const std::unique_ptr<SwayTree>& tree = root().swayTree;
        const std::list<Toplevel>& windows = root().toplevels;
        bool now = false;
        // A surface with no output is never covered.
        if (on && tree && tree->answers()) {
            now = tree->covers(on->info.name);
        } else if (on) {
            now = std::any_of(windows.begin(), windows.end(), [this](const Toplevel& t) {
                return t.covering && std::find(t.outputs.begin(), t.outputs.end(), on->output) != t.outputs.end();
            });
        }
        // Unchanged covering calls no handler.
        if (now == covered) return;
        covered = now;
        // Inside libwayland's dispatch, or the tree's read: the view acts on the next turn.
        QTimer::singleShot(0, &context, [this] {
            if (coveredChanged) coveredChanged();
        });
    }

    Output* chooseOutput() {
        std::list<Output>& outputs = root().outputs;
        if (outputs.empty()) return nullptr;
        for (Output& o : outputs) {
            // An empty wanted name matches nothing, so the point decides.
            if (!wantedName.empty() && o.info.name == wantedName) return &o;
        }
        for (Output& o : outputs) {
            const WaylandOutputInfo& i = o.info;
            // Half-open on the right and bottom: with outputs at x 0 width 1920 and x 1920 width
            // 2560, the point (1920, 100) picks the second.
            if (wantedX >= i.x && wantedX < i.x + i.width && wantedY >= i.y && wantedY < i.y + i.height) return &o;
        }
        // Null only when there are no outputs; otherwise the first stands in when neither the name
        // nor the point matches.
        return &outputs.front();
    }

    // --- the layer surface
    // Inside libwayland's dispatch: only recorded, the surface follows on the next turn of the loop.
    static void layerConfigure(void* data, zwlr_layer_surface_v1*, std::uint32_t serial, std::uint32_t w,
                               std::uint32_t h) {
        auto* self = static_cast<Impl*>(data);
        // Several configures before the loop turns schedule a single applyConfigure, which acks
        // the newest serial.
        const bool scheduled = self->configurePending;
        self->configurePending = true;
        self->configureSerial = serial;
        self->configureWidth = w;
        self->configureHeight = h;
        if (!scheduled) QTimer::singleShot(0, &self->context, [self] { self->applyConfigure(); });
    }

    void applyConfigure() {
        // Returns without work once destroySurface has cleared configurePending and the layer, or
        // once the connection broke.
        if (!configurePending || !layer || broken) return;
        configurePending = false;
        zwlr_layer_surface_v1_ack_configure(layer, configureSerial);
        // A zero size leaves it to us: the output's.
        int w = static_cast<int>(configureWidth), h = static_cast<int>(configureHeight);
        // A zero width or height leaves the size to the client, so the chosen output's logical
        // size is used.
        if (w == 0 || h == 0) {
            w = on ? on->info.width : 0;
            h = on ? on->info.height : 0;
        }
        // With no size known it is acked but nothing is made, and the surface stays unmapped.
        if (w <= 0 || h <= 0) return;
        width = w;
        height = h;
        // The buffer is the logical size times the integer scale: 1920×1080 at scale 2 gives a
        // 3840×2160 window and a buffer scale of 2.
        const int s = scale();
        if (eglWindow) wl_egl_window_resize(eglWindow, width * s, height * s, 0, 0);
        wl_surface_set_buffer_scale(surface, s);
        // Makes the EGL surface on the first configure. An existing one is only resized above, and
        // makeEglSurface then returns at once.
        makeEglSurface();
        notifyLater();
    }

    // The EGL objects on the configured surface, true when made now; made again a little later when
    // the driver fails.
    bool makeEglSurface() {
        // False with nothing done when a surface already exists or no configure has given a size.
        if (eglSurface != EGL_NO_SURFACE || !surface || width <= 0 || height <= 0) return false;
        const int s = scale();
        // The native window is made once and kept until a failure or destroySurface lets it go.
        if (!eglWindow) eglWindow = wl_egl_window_create(surface, width * s, height * s);
        EGLint failure = EGL_SUCCESS;
        if (faults.failingSurfaces > 0) {
            --faults.failingSurfaces;
            failure = EGL_BAD_ALLOC;
        } else if (eglWindow) {
            eglSurface = eglCreatePlatformWindowSurfaceEXT(eglDisplay, eglConfig, eglWindow, nullptr);
            if (eglSurface == EGL_NO_SURFACE) failure = eglGetError();
        } else {
            failure = EGL_BAD_NATIVE_WINDOW;
        }
        if (eglSurface == EGL_NO_SURFACE) {
            sys::sayOnce("background EGL surface", "cannot make an EGL surface on the Wayland background (error " + std::to_string(failure) + "); trying again");
            // The native window goes with the failed attempt, so the retry starts from a fresh
            // one.
            if (eglWindow) wl_egl_window_destroy(eglWindow);
            eglWindow = nullptr;
            if (!retryPending) {
                retryPending = true;
                QTimer::singleShot(SURFACE_RETRY_MS, &context, [this] {
                    retryPending = false;
                    // The retry tells the handler only when it made the surface. A further failure
                    // schedules the next retry from inside this call.
                    if (!broken && makeEglSurface()) notify();
                });
            }
            return false;
        }
        // The recovery line is said only when a failure was said before.
        if (sys::forgetSaid("background EGL surface")) sys::sayLine("the EGL surface on the Wayland background is made now");
        // Swap interval 0 keeps eglSwapBuffers from waiting for the compositor's frame callback;
        // frames are paced through awaitingFrameCallback and frameCalledBack.
        if (eglMakeCurrent(eglDisplay, eglSurface, eglSurface, eglContext)) eglSwapInterval(eglDisplay, 0);
        return true;
    }

    static void layerClosed(void* data, zwlr_layer_surface_v1*) {
        // The compositor closed the surface. Ours is torn down and, while still placed, made again
        // on the next turn.
        auto* self = static_cast<Impl*>(data);
        self->destroySurface();
        self->replaceLater();
    }
    static constexpr zwlr_layer_surface_v1_listener LAYER_LISTENER = {layerConfigure, layerClosed};

    static void frameDone(void* data, wl_callback* callback, std::uint32_t) {
        auto* self = static_cast<Impl*>(data);
        wl_callback_destroy(callback);
        // Cleared before the handler runs, so the handler sees no pending callback and may swap
        // again.
        self->frameCallback = nullptr;
        if (self->frameCalledBack) self->frameCalledBack();
    }
    static constexpr wl_callback_listener FRAME_LISTENER = {frameDone};

    // The chosen output's integer scale, at least 1, or 1 with no output.
    int scale() const { return on ? std::max(1, on->info.scale) : 1; }

    bool mapped() const { return eglSurface != EGL_NO_SURFACE && width > 0 && height > 0; }

    void createSurface() {
        on = chooseOutput();
        // No output, or a broken connection, makes no surface; mapped() stays false.
        if (!on || broken) return;
        const Globals& globals = root().globals;
        surface = wl_compositor_create_surface(globals.compositor);
        // Clicks go to whatever is below: the desktop, never us.
        wl_region* nothing = wl_compositor_create_region(globals.compositor);
        wl_surface_set_input_region(surface, nothing);
        wl_region_destroy(nothing);
        const std::uint32_t onLayer = shellLayer == WaylandLayer::bottom ? ZWLR_LAYER_SHELL_V1_LAYER_BOTTOM
                                                                         : ZWLR_LAYER_SHELL_V1_LAYER_BACKGROUND;
        layer = zwlr_layer_shell_v1_get_layer_surface(globals.layerShell, surface, on->output, onLayer, LAYER_NAMESPACE);
        zwlr_layer_surface_v1_add_listener(layer, &LAYER_LISTENER, this);
        zwlr_layer_surface_v1_set_anchor(layer, ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP | ZWLR_LAYER_SURFACE_V1_ANCHOR_BOTTOM |
                                                    ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT | ZWLR_LAYER_SURFACE_V1_ANCHOR_RIGHT);
        // Anchored to all four edges with size 0×0, which leaves the size to the compositor: the
        // configure then carries the output's size.
        zwlr_layer_surface_v1_set_size(layer, 0, 0);
        // An exclusive zone of -1 keeps the surface from being moved by panels' zones, so it spans
        // the whole output.
        zwlr_layer_surface_v1_set_exclusive_zone(layer, -1);
        zwlr_layer_surface_v1_set_keyboard_interactivity(layer, ZWLR_LAYER_SURFACE_V1_KEYBOARD_INTERACTIVITY_NONE);
        // The first commit carries no buffer; the compositor answers it with the first configure.
        wl_surface_commit(surface);
        wl_display_flush(display);
        recomputeCovered();
    }

    void destroySurface() {
        const bool had = surface != nullptr;
        if (eglSurface != EGL_NO_SURFACE) {
            // Surfaceless, so the context and the GPU device on it stay usable.
            eglMakeCurrent(eglDisplay, EGL_NO_SURFACE, EGL_NO_SURFACE, eglContext);
            eglDestroySurface(eglDisplay, eglSurface);
            eglSurface = EGL_NO_SURFACE;
        }
        // Torn down in reverse order of making: the EGL surface, its native window, the layer
        // surface, then the surface under them.
        if (eglWindow) wl_egl_window_destroy(eglWindow);
        eglWindow = nullptr;
        if (frameCallback) wl_callback_destroy(frameCallback);
        frameCallback = nullptr;
        if (layer) zwlr_layer_surface_v1_destroy(layer);
        layer = nullptr;
        if (surface) wl_surface_destroy(surface);
        surface = nullptr;
        on = nullptr;
        // With `on` cleared, this surface is no longer covered.
        recomputeCovered();
        width = height = 0;
        // Clears configurePending, so a scheduled applyConfigure does nothing.
        configurePending = false;
        // Only when a surface existed: a call with nothing to destroy sends nothing and notifies
        // no one.
        if (had && display) wl_display_flush(display);
        if (had) notifyLater();
    }

    // Events arrive inside libwayland's dispatch: act once it has returned.
    void notifyLater() {
        // The handler runs from the Qt loop rather than inside a Wayland listener.
        QTimer::singleShot(0, &context, [this] { notify(); });
    }

    // An output came or changed: the wanted one may be there now.
    void outputSettled() {
        // Siblings are told too, since they read the same outputs.
        for (Impl* sibling : siblings) sibling->outputSettled();
        QTimer::singleShot(0, &context, [this] {
            // A rebuild happens only when the surface is wanted, the connection works, and either
            // there is no surface or a different output would be chosen now. For example, a wanted
            // name unknown at placing first lands on another output, then moves once an output
            // with that name is announced.
            if (!placed || broken || (surface && chooseOutput() == on)) return;
            destroySurface();
            createSurface();
        });
    }

    void replaceLater() {
        QTimer::singleShot(0, &context, [this] {
            // Only when still placed and with no surface, so a remove() or a newer place() in
            // between wins.
            if (placed && !surface) createSurface();
        });
    }

    // --- dispatch
    void dispatch() {
        if (broken) return;
        while (wl_display_prepare_read(display) != 0) wl_display_dispatch_pending(display);
        wl_display_flush(display);
        wl_display_read_events(display);  // does not block: the socket is readable, or nothing is read
        wl_display_dispatch_pending(display);
        // Checked after every dispatch, so a lost connection is seen on the turn it is lost.
        checkConnection();
    }

    void flushPending() {
        if (broken) return;
        // EGL reads the socket too: events it read for us wait in the queue without a notification.
        wl_display_dispatch_pending(display);
        wl_display_flush(display);
        checkConnection();
    }

    void checkConnection() {
        if (broken || wl_display_get_error(display) == 0) return;
        // A closed socket is also passed to compositorWentAway; any error then marks the
        // connection broken.
        if (wl_display_get_error(display) == EPIPE || wl_display_get_error(display) == ECONNRESET) compositorWentAway();
        broken = true;
        sys::sayLine("the Wayland connection of the background failed (error " + std::to_string(wl_display_get_error(display)) + "); no more frames");
        if (notifier) notifier->setEnabled(false);
        // The EGL surface is only forgotten here, and the size zeroed, so mapped() and isMapped()
        // turn false.
        eglSurface = EGL_NO_SURFACE;
        width = height = 0;
        notifyLater();
    }
};

// Uses its own short-lived connection: scans the registry for the layer shell only, within one
// bounded round trip, then disconnects.
WaylandBackgroundSupport probeWaylandBackground() {
    wl_display* display = wl_display_connect(nullptr);
    if (!display) return WaylandBackgroundSupport::noCompositor;
    struct Seen {
        bool layerShell = false;
    } seen;
    static constexpr wl_registry_listener listener = {
        [](void* data, wl_registry*, std::uint32_t, const char* interface, std::uint32_t) {
            if (std::strcmp(interface, zwlr_layer_shell_v1_interface.name) == 0) static_cast<Seen*>(data)->layerShell = true;
        },
        [](void*, wl_registry*, std::uint32_t) {}};
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &listener, &seen);
    const Answer answer = roundTrip(display, answerDeadline());
    wl_registry_destroy(registry);
    wl_display_disconnect(display);
    // A silent compositor stays apart from a failed connection, so a caller can tell a hang from a
    // compositor that is not there.
    if (answer == Answer::silent) return WaylandBackgroundSupport::silent;
    if (answer == Answer::failed) return WaylandBackgroundSupport::noCompositor;
    // An answering compositor is available only when it offers the layer shell.
    return seen.layerShell ? WaylandBackgroundSupport::available : WaylandBackgroundSupport::noLayerShell;
}

WaylandBackground::WaylandBackground() : impl_(std::make_unique<Impl>()) {}

std::unique_ptr<WaylandBackground> WaylandBackground::connect(WaylandLayer layer, std::string* error) {
    std::unique_ptr<WaylandBackground> background(new WaylandBackground);
    Impl& d = *background->impl_;
    d.shellLayer = layer;
    d.display = wl_display_connect(nullptr);
    if (!d.display) {
        setProblem(error, "no Wayland compositor to connect to");
        return nullptr;
    }
    d.registry = wl_display_get_registry(d.display);
    wl_registry_add_listener(d.registry, &Impl::REGISTRY_LISTENER, &d);
    // Globals, then the outputs' names and geometry, within one bound.
    const auto deadline = answerDeadline();
    // The first trip brings the globals. Outputs bound while it is dispatched send their names and
    // geometry, which the second trip brings.
    Answer answer = roundTrip(d.display, deadline);
    if (answer == Answer::answered) answer = roundTrip(d.display, deadline);
    if (answer != Answer::answered) {
        setProblem(error, answer == Answer::silent ? "the Wayland compositor does not answer within " +
                                                         std::to_string(static_cast<int>(WAYLAND_ANSWER_SECONDS)) + " s"
                                                   : "the Wayland connection failed");
        return nullptr;
    }
    // Null on failure with the reason; what was made so far is torn down by the unique_ptr's
    // destructor.
    if (!d.globals.compositor || !d.globals.layerShell) {
        setProblem(error, "the Wayland compositor offers no layer shell");
        return nullptr;
    }

    // EGL uses the same wl_display, so its buffers and this code's requests share one connection
    // and one event queue.
    d.eglDisplay = eglGetPlatformDisplayEXT(EGL_PLATFORM_WAYLAND_EXT, d.display, nullptr);
    EGLint major = 0, minor = 0;
    if (d.eglDisplay == EGL_NO_DISPLAY || !eglInitialize(d.eglDisplay, &major, &minor)) {
        setProblem(error, "EGL cannot use the Wayland connection (error " + std::to_string(eglGetError()) + ")");
        return nullptr;
    }
    // The context must be current without a surface: before the first configure, and after a
    // surface is destroyed.
    if (!epoxy_has_egl_extension(d.eglDisplay, "EGL_KHR_surfaceless_context") || !eglBindAPI(EGL_OPENGL_API)) {
        setProblem(error, "EGL on Wayland lacks surfaceless OpenGL contexts");
        return nullptr;
    }
    // Alpha 0: an opaque window configuration.
    const EGLint configAttributes[] = {EGL_SURFACE_TYPE, EGL_WINDOW_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT,
                                       EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8, EGL_ALPHA_SIZE, 0,
                                       EGL_NONE};
    EGLint count = 0;
    if (!eglChooseConfig(d.eglDisplay, configAttributes, &d.eglConfig, 1, &count) || count < 1) {
        setProblem(error, "EGL on Wayland has no opaque 8-bit window configuration");
        return nullptr;
    }
    const EGLint contextAttributes[] = {EGL_CONTEXT_MAJOR_VERSION, 4, EGL_CONTEXT_MINOR_VERSION, 5,
                                        EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT, EGL_NONE};
    // Shares objects with no other context; sibling surfaces use this same context.
    d.eglContext = eglCreateContext(d.eglDisplay, d.eglConfig, EGL_NO_CONTEXT, contextAttributes);
    if (d.eglContext == EGL_NO_CONTEXT) {
        setProblem(error, "Cannot create an OpenGL 4.5 core context on Wayland (error " + std::to_string(eglGetError()) + ")");
        return nullptr;
    }
    // Made current without a surface at once, which is also what makeCurrent falls back to while
    // unmapped.
    if (!eglMakeCurrent(d.eglDisplay, EGL_NO_SURFACE, EGL_NO_SURFACE, d.eglContext)) {
        setProblem(error, "Cannot make the Wayland background's OpenGL context current");
        return nullptr;
    }

    // Null outside sway. A change of sway's tree recomputes covering for the root and, through it,
    // every sibling.
    d.swayTree = SwayTree::follow([impl = &d] { impl->recomputeCovered(); });

    // The notifier reads the socket when it becomes readable.
    d.notifier = new QSocketNotifier(wl_display_get_fd(d.display), QSocketNotifier::Read, &d.context);
    QObject::connect(d.notifier, &QSocketNotifier::activated, &d.context, [impl = &d] { impl->dispatch(); });
    if (QAbstractEventDispatcher* loop = QAbstractEventDispatcher::instance()) {
        // The aboutToBlock hook flushes requests and dispatches events EGL read, before the loop
        // sleeps. There is no hook when no event dispatcher exists yet.
        QObject::connect(loop, &QAbstractEventDispatcher::aboutToBlock, &d.context, [impl = &d] { impl->flushPending(); });
    }
    return background;
}

std::unique_ptr<WaylandBackground> WaylandBackground::share(WaylandBackground& first) {
    std::unique_ptr<WaylandBackground> background(new WaylandBackground);
    Impl& d = *background->impl_;
    // The root of `first`, so a share of a share still hangs on the one that owns the connection.
    Impl& h = first.impl_->root();
    d.host = &h;
    d.shellLayer = h.shellLayer;
    d.display = h.display;
    d.eglDisplay = h.eglDisplay;
    d.eglConfig = h.eglConfig;
    // The display and EGL handles are borrowed, not owned: the sibling's destructor leaves them
    // alone. It has no surface until place.
    d.eglContext = h.eglContext;
    h.siblings.push_back(&d);
    return background;
}

WaylandBackground::~WaylandBackground() {
    Impl& d = *impl_;
    if (d.host) {
        // The connection and the context are the host's.
        if (!d.host->broken) d.destroySurface();
        std::erase(d.host->siblings, &d);
        return;
    }
    // The notifier goes first, so no dispatch runs while the rest is torn down.
    delete d.notifier;
    d.notifier = nullptr;
    if (d.display && !d.broken) d.destroySurface();
    if (d.eglDisplay != EGL_NO_DISPLAY) {
        // The context is released from this thread before it is destroyed and EGL terminated. This
        // happens before the proxies go and before disconnecting, since EGL uses the connection.
        eglMakeCurrent(d.eglDisplay, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        if (d.eglContext != EGL_NO_CONTEXT) eglDestroyContext(d.eglDisplay, d.eglContext);
        eglTerminate(d.eglDisplay);
    }
    for (Impl::Toplevel& t : d.toplevels) zwlr_foreign_toplevel_handle_v1_destroy(t.handle);
    if (d.globals.toplevels) zwlr_foreign_toplevel_manager_v1_destroy(d.globals.toplevels);
    for (Impl::Output& o : d.outputs) {
        if (o.xdg) zxdg_output_v1_destroy(o.xdg);
        Impl::releaseOutput(o.output);
    }
    if (d.globals.xdgOutputs) zxdg_output_manager_v1_destroy(d.globals.xdgOutputs);
    if (d.globals.layerShell) zwlr_layer_shell_v1_destroy(d.globals.layerShell);
    if (d.globals.compositor) wl_compositor_destroy(d.globals.compositor);
    if (d.registry) wl_registry_destroy(d.registry);
    if (d.display) wl_display_disconnect(d.display);
}

bool WaylandBackground::makeCurrent() {
    Impl& d = *impl_;
    if (d.eglContext == EGL_NO_CONTEXT) return false;
    // The window surface when mapped, otherwise surfaceless; false when no context was made.
    EGLSurface s = d.mapped() ? d.eglSurface : EGL_NO_SURFACE;
    return eglMakeCurrent(d.eglDisplay, s, s, d.eglContext) == EGL_TRUE;
}

bool WaylandBackground::swapBuffers() {
    Impl& d = *impl_;
    if (!d.mapped() || d.broken) return false;
    // Asked before the swap, so that it belongs to the commit the swap makes.
    if (!d.frameCallback) {
        d.frameCallback = wl_surface_frame(d.surface);
        wl_callback_add_listener(d.frameCallback, &Impl::FRAME_LISTENER, &d);
    }
    const bool ok = eglSwapBuffers(d.eglDisplay, d.eglSurface) == EGL_TRUE;
    // Counts successful swaps, which framesCommitted reports.
    if (ok) ++d.commits;
    // Flushed through the root, so the commit leaves now rather than when the loop next blocks.
    d.root().flushPending();
    return ok;
}

void WaylandBackground::place(const std::string& outputName, int x, int y) {
    Impl& d = *impl_;
    d.placed = true;
    d.wantedName = outputName;
    d.wantedX = x;
    d.wantedY = y;
    // Placing again on the output it is already on keeps the surface; otherwise it is rebuilt on
    // the newly chosen output.
    if (d.surface && d.chooseOutput() == d.on) return;
    d.destroySurface();
    d.createSurface();
}

void WaylandBackground::remove() {
    // Cleared before destroying, so no deferred replaceLater or outputSettled brings the surface
    // back.
    impl_->placed = false;
    impl_->destroySurface();
}

bool WaylandBackground::isMapped() const { return impl_->mapped() && !impl_->broken; }
bool WaylandBackground::isPlaced() const { return impl_->placed; }
// Logical size times the scale: 1920 at scale 2 gives 3840, and 0 when unmapped.
int WaylandBackground::pixelWidth() const { return impl_->width * impl_->scale(); }
int WaylandBackground::pixelHeight() const { return impl_->height * impl_->scale(); }
int WaylandBackground::scale() const { return impl_->scale(); }
std::string WaylandBackground::outputName() const { return impl_->on ? impl_->on->info.name : std::string(); }
std::uint64_t WaylandBackground::framesCommitted() const { return impl_->commits; }

std::vector<WaylandOutputInfo> WaylandBackground::outputs() const {
    std::vector<WaylandOutputInfo> all;
    // The root's outputs, so every sibling lists the same ones.
    for (const Impl::Output& o : impl_->root().outputs) all.push_back(o.info);
    return all;
}

void WaylandBackground::setChangeHandler(std::function<void()> handler) { impl_->changed = std::move(handler); }
void WaylandBackground::setFrameCallbackHandler(std::function<void()> handler) {
    impl_->frameCalledBack = std::move(handler);
}
bool WaylandBackground::awaitingFrameCallback() const { return impl_->frameCallback != nullptr; }
bool WaylandBackground::covered() const { return impl_->covered; }
void WaylandBackground::setCoveredHandler(std::function<void()> handler) { impl_->coveredChanged = std::move(handler); }

// Copied into the process-wide faults, which every background reads from then on.
void WaylandBackground::setFaultsForTesting(const WaylandBackgroundFaults& f) { faults = f; }

}  // namespace mtk::live
