/*
 * Shows GPU frames on an X11 window through the RENDER extension, on the Qt application's own xcb
 * connection. create checks the server's byte order, that the window's depth has 32-bit pixels and
 * that its visual's picture format is BGRX, then builds a State with a picture on the window and a
 * GC. present waits for the previous frame's round trip and uploads the texture in strips into a
 * pixmap of the frame's size. It composites that pixmap onto the window through a scaling
 * transform, with any overlay first assembled off the window in a box pixmap. Each present ends
 * with a GetInputFocus request whose reply marks the frame as done: caughtUp polls for it, and
 * waitForServer blocks on it.
 */
#include "platform/mtk/live/X11ScaledPresenter.h"

#include <QRect>
#include <xcb/render.h>
#include <xcb/xcbext.h>  // xcb_poll_for_reply
#include <xcb/xcb.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <optional>
#include <vector>

#include "platform/xcb/XcbToolbox.h"

namespace mtk::live {
namespace {

// What one strip of the frame may take in the process while it travels to the server.
constexpr std::size_t STRIP_BYTES = std::size_t{4} << 20;

// RENDER's 16.16 fixed point, truncated: 1.5 becomes 98304 and 0.25 becomes 16384.
xcb_render_fixed_t fixed(double value) { return static_cast<xcb_render_fixed_t>(value * 65536.0); }

// Matches 8-bit red in bits 16-23, green in 8-15 and blue in 0-7, the pixel a little-endian BGRA8
// texel makes; alpha is not looked at here.
bool isBgrx(const xcb_render_directformat_t& d) {
    return d.red_shift == 16 && d.red_mask == 0xff && d.green_shift == 8 && d.green_mask == 0xff && d.blue_shift == 0 &&
           d.blue_mask == 0xff;
}

}  // namespace

// Server resources of one presenter, where an id of 0 means not made; a State whose c is still
// null was never filled by create, and its destructor does nothing.
struct X11ScaledPresenter::State {
    xcb_connection_t* c = nullptr;
    xcb_window_t window = 0;
    std::uint8_t depth = 0;
    // windowFormat is the picture format of the window's visual; argbFormat is a 32-bit BGRX
    // format with alpha in the top byte, left 0 when the server has none, which turns overlays
    // off.
    xcb_render_pictformat_t windowFormat = 0, argbFormat = 0;
    xcb_render_picture_t windowPicture = 0;

    // The frame's copy on the server, of the frame's size.
    xcb_pixmap_t framePixmap = 0;
    xcb_render_picture_t framePicture = 0;
    int frameWidth = 0, frameHeight = 0;
    xcb_gcontext_t gc = 0;
    // Reused read-back buffer for one strip; maxRequestBytes is the server's largest request, in
    // bytes.
    std::vector<std::uint8_t> strip;
    std::size_t maxRequestBytes = 0;
    // The scaling set on framePicture, for this window size.
    int scaledWidth = 0, scaledHeight = 0;

    xcb_pixmap_t overlayPixmap = 0;
    xcb_render_picture_t overlayPicture = 0;
    // The cacheKey of the QImage the overlay pixmaps hold; 0 with none.
    qint64 overlayKey = 0;
    // The frame under the overlay's box with the overlay over it, put onto the window in one
    // request, so that the window never shows the box without it.
    xcb_pixmap_t boxPixmap = 0;
    xcb_render_picture_t boxPicture = 0;

    // Answered once the server has done the previous frame.
    std::optional<xcb_get_input_focus_cookie_t> pending;

    // The outstanding reply is collected before the frees, and the flush sends them at once
    // instead of with whatever Qt sends next.
    ~State() {
        if (!c) return;
        waitForServer();
        dropFrame();
        dropOverlay();
        if (windowPicture) xcb_render_free_picture(c, windowPicture);
        if (gc) xcb_free_gc(c, gc);
        xcb_flush(c);
    }

    void waitForServer() {
        // Blocks until the reply comes; its contents are not used, and own frees it.
        if (pending) x11::own(xcb_get_input_focus_reply(c, *pending, nullptr));
        pending.reset();
    }

    void dropFrame() {
        if (framePicture) xcb_render_free_picture(c, framePicture);
        if (framePixmap) xcb_free_pixmap(c, framePixmap);
        framePicture = framePixmap = 0;
        // Zeroing the scaled size makes the next scaleTo set the transform on the new picture even
        // when the window's size has not changed.
        frameWidth = frameHeight = scaledWidth = scaledHeight = 0;
    }

    void dropOverlay() {
        if (overlayPicture) xcb_render_free_picture(c, overlayPicture);
        if (overlayPixmap) xcb_free_pixmap(c, overlayPixmap);
        if (boxPicture) xcb_render_free_picture(c, boxPicture);
        if (boxPixmap) xcb_free_pixmap(c, boxPixmap);
        overlayPicture = overlayPixmap = boxPicture = boxPixmap = 0;
        // Zeroing the key makes the next putOverlay upload again.
        overlayKey = 0;
    }

    void makeFrame(int width, int height) {
        dropFrame();
        framePixmap = xcb_generate_id(c);
        // Made in the window's depth, so the uploads can use the window's GC and the picture can
        // take windowFormat.
        xcb_create_pixmap(c, depth, framePixmap, window, static_cast<std::uint16_t>(width), static_cast<std::uint16_t>(height));
        framePicture = xcb_generate_id(c);
        // Padded, so that the bilinear filter at the edges does not blend in transparent black.
        const std::uint32_t repeat = XCB_RENDER_REPEAT_PAD;
        xcb_render_create_picture(c, framePicture, framePixmap, windowFormat, XCB_RENDER_CP_REPEAT, &repeat);
        static constexpr char FILTER[] = "bilinear";
        // sizeof counts the terminating null, hence the minus one; bilinear takes no parameters.
        xcb_render_set_picture_filter(c, framePicture, sizeof FILTER - 1, FILTER, 0, nullptr);
        frameWidth = width;
        frameHeight = height;
    }

    // Sets the transform only when the window size changes. Example: a 4096-wide frame on a
    // 16384-wide window gives 0.25, so window pixel 100 samples frame pixel 25.
    void scaleTo(int width, int height) {
        if (width == scaledWidth && height == scaledHeight) return;
        // The transform takes window pixels to frame pixels.
        const xcb_render_transform_t t{fixed(static_cast<double>(frameWidth) / width), 0, 0,
                                       0, fixed(static_cast<double>(frameHeight) / height), 0,
                                       0, 0, fixed(1.0)};
        xcb_render_set_picture_transform(c, framePicture, t);
        scaledWidth = width;
        scaledHeight = height;
    }

    // The frame's texels into the frame pixmap, a strip at a time.
    bool upload(const mtl::Texture& frame, std::string& problem) {
        const std::size_t width = frame.width(), height = frame.height(), row = width * 4;
        // Rows per strip: the fewest of the frame's height, what fits in STRIP_BYTES and what fits
        // in one request after 64 bytes of header room, but at least one. Example: width 4096
        // gives 16384-byte rows; 4 MiB allows 256 rows, a 16 MiB request 1023, so strips of 256
        // rows.
        const std::size_t rows = std::max<std::size_t>(1, std::min({height, STRIP_BYTES / row, (maxRequestBytes - 64) / row}));
        strip.resize(rows * row);
        for (std::size_t y = 0; y < height; y += rows) {
            // The last strip may be shorter: 1000 rows in strips of 256 go as 256, 256, 256 and
            // 232.
            const std::size_t n = std::min(rows, height - y);
            // On failure the reason comes from getBytes, and the strips already sent stay in the
            // pixmap.
            if (!frame.getBytes(strip.data(), row, mtl::Region::make2D(0, y, width, n), 0, &problem)) return false;
            // The bytes go as read, which create's checks make the window's pixel layout.
            xcb_put_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, framePixmap, gc, static_cast<std::uint16_t>(width),
                          static_cast<std::uint16_t>(n), 0, static_cast<std::int16_t>(y), 0, depth,
                          static_cast<std::uint32_t>(n * row), strip.data());
        }
        return true;
    }

    // Skips the upload while the same image is already on the server; otherwise rebuilds the
    // overlay and box pixmaps together. A GC can only draw on drawables of its own depth, so the
    // 32-bit overlay pixmap gets a GC of its own for the uploads.
    void putOverlay(const QImage& image) {
        if (overlayKey == image.cacheKey() && overlayPixmap) return;
        dropOverlay();
        overlayPixmap = xcb_generate_id(c);
        xcb_create_pixmap(c, 32, overlayPixmap, window, static_cast<std::uint16_t>(image.width()),
                          static_cast<std::uint16_t>(image.height()));
        xcb_gcontext_t overlayGc = xcb_generate_id(c);
        xcb_create_gc(c, overlayGc, overlayPixmap, 0, nullptr);
        const std::size_t row = static_cast<std::size_t>(image.bytesPerLine());
        // Only the request size limits the strip here; the image's scan lines go straight from the
        // QImage, padding included.
        const std::size_t rows = std::max<std::size_t>(1, (maxRequestBytes - 64) / row);
        for (int y = 0; y < image.height(); y += static_cast<int>(rows)) {
            const int n = std::min(static_cast<int>(rows), image.height() - y);
            xcb_put_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, overlayPixmap, overlayGc, static_cast<std::uint16_t>(image.width()),
                          static_cast<std::uint16_t>(n), 0, static_cast<std::int16_t>(y), 0, 32,
                          static_cast<std::uint32_t>(static_cast<std::size_t>(n) * row), image.constScanLine(y));
        }
        xcb_free_gc(c, overlayGc);
        overlayPicture = xcb_generate_id(c);
        xcb_render_create_picture(c, overlayPicture, overlayPixmap, argbFormat, 0, nullptr);
        // Of the window's depth and the overlay's size: present composes the frame under the box
        // and the overlay here, then puts it on the window in one request.
        boxPixmap = xcb_generate_id(c);
        xcb_create_pixmap(c, depth, boxPixmap, window, static_cast<std::uint16_t>(image.width()),
                          static_cast<std::uint16_t>(image.height()));
        boxPicture = xcb_generate_id(c);
        xcb_render_create_picture(c, boxPicture, boxPixmap, windowFormat, 0, nullptr);
        overlayKey = image.cacheKey();
    }
};

std::unique_ptr<X11ScaledPresenter> X11ScaledPresenter::create(std::uintptr_t window, std::string* why) {
    const auto refuse = [why](const char* reason) {
        if (why) *why = reason;
        return nullptr;
    };
    xcb_connection_t* c = x11::qtXcbConnection();
    // The window id is only meaningful on Qt's X connection, so both are needed.
    if (!c || window == 0) return refuse("the application is not on X11");
    const xcb_query_extension_reply_t* render = xcb_get_extension_data(c, &xcb_render_id);
    if (!render || !render->present) return refuse("the X server has no RENDER extension");
    const auto w = static_cast<xcb_window_t>(window);
    // All three requests go out before any reply is read, costing one round trip.
    const auto attributesCookie = xcb_get_window_attributes(c, w);
    const auto geometryCookie = xcb_get_geometry(c, w);
    const auto formatsCookie = xcb_render_query_pict_formats(c);
    const auto attributes = x11::own(xcb_get_window_attributes_reply(c, attributesCookie, nullptr));
    const auto geometry = x11::own(xcb_get_geometry_reply(c, geometryCookie, nullptr));
    const auto formats = x11::own(xcb_render_query_pict_formats_reply(c, formatsCookie, nullptr));
    if (!attributes || !geometry || !formats) return refuse("the window or the X server's picture formats cannot be read");

    const xcb_setup_t* setup = xcb_get_setup(c);
    // Texel bytes are sent unchanged, so the server must read pixels least significant byte first.
    if (setup->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST) return refuse("the X server takes images most significant byte first");
    bool thirtyTwoBits = false;
    // The last pixmap format listed for the window's depth decides; a depth with none is refused.
    for (auto it = xcb_setup_pixmap_formats_iterator(setup); it.rem > 0; xcb_format_next(&it)) {
        if (it.data->depth == geometry->depth) thirtyTwoBits = it.data->bits_per_pixel == 32;
    }
    if (!thirtyTwoBits) return refuse("the window's pixels are not 32 bits wide on the X server");

    auto s = std::make_unique<State>();
    // Walks every screen, depth and visual for the picture format of the window's visual.
    for (auto screen = xcb_render_query_pict_formats_screens_iterator(formats.get()); screen.rem > 0;
         xcb_render_pictscreen_next(&screen)) {
        for (auto depth = xcb_render_pictscreen_depths_iterator(screen.data); depth.rem > 0; xcb_render_pictdepth_next(&depth)) {
            for (auto visual = xcb_render_pictdepth_visuals_iterator(depth.data); visual.rem > 0;
                 xcb_render_pictvisual_next(&visual)) {
                if (visual.data->visual == attributes->visual) s->windowFormat = visual.data->format;
            }
        }
    }
    bool bgrx = false;
    // Among direct BGRX formats: marks whether the window's is one, and takes the last 32-bit one
    // with alpha in the top byte for overlays.
    for (auto f = xcb_render_query_pict_formats_formats_iterator(formats.get()); f.rem > 0; xcb_render_pictforminfo_next(&f)) {
        const xcb_render_pictforminfo_t& info = *f.data;
        if (info.type != XCB_RENDER_PICT_TYPE_DIRECT || !isBgrx(info.direct)) continue;
        if (info.id == s->windowFormat) bgrx = true;
        if (info.depth == 32 && info.direct.alpha_shift == 24 && info.direct.alpha_mask == 0xff) s->argbFormat = info.id;
    }
    if (!bgrx) return refuse("the window's visual does not hold 8-bit red, green and blue as the frames do");

    s->c = c;
    s->window = w;
    s->depth = geometry->depth;
    // The maximum request length is counted in 4-byte units.
    s->maxRequestBytes = static_cast<std::size_t>(xcb_get_maximum_request_length(c)) * 4;
    s->gc = xcb_generate_id(c);
    // One GC for the window's depth, used for every frame upload into the same-depth frame pixmap.
    xcb_create_gc(c, s->gc, w, 0, nullptr);
    s->windowPicture = xcb_generate_id(c);
    xcb_render_create_picture(c, s->windowPicture, w, s->windowFormat, 0, nullptr);
    return std::unique_ptr<X11ScaledPresenter>(new X11ScaledPresenter(std::move(s)));
}

X11ScaledPresenter::X11ScaledPresenter(std::unique_ptr<State> state) : state_(std::move(state)) {}
X11ScaledPresenter::~X11ScaledPresenter() = default;

bool X11ScaledPresenter::caughtUp() {
    State& s = *state_;
    if (!s.pending) return true;
    void* reply = nullptr;
    xcb_generic_error_t* error = nullptr;
    // Returns at once; 0 means the reply has not arrived. A reply or an error both count as the
    // server being done, and both are freed.
    if (xcb_poll_for_reply(s.c, s.pending->sequence, &reply, &error) == 0) return false;
    std::free(reply);
    std::free(error);
    s.pending.reset();
    return true;
}

bool X11ScaledPresenter::present(const mtl::Texture* frame, int width, int height, const OverlayImage& overlay,
                                 std::string& problem) {
    State& s = *state_;
    // Sizes go out as 16-bit fields and offsets as signed 16-bit ones, hence the 32767 limit.
    if (width < 1 || height < 1 || width > 32767 || height > 32767) {
        problem = "a window of " + std::to_string(width) + "x" + std::to_string(height) + " pixels";
        return false;
    }
    // At most one frame is in flight; a caller that checked caughtUp first does not block here.
    s.waitForServer();
    if (frame && (frame->pixelFormat() != mtl::PixelFormat::BGRA8Unorm || frame->textureType() != mtl::TextureType::Type2D ||
                  frame->width() > 32767 || frame->height() > 32767)) {
        problem = "the frame is not a 2D BGRA8 texture the X server can take";
        return false;
    }
    if (frame) {
        const int fw = static_cast<int>(frame->width()), fh = static_cast<int>(frame->height());
        // The pixmap is remade only when the frame's size changes; makeFrame clears the scaling,
        // so scaleTo below sends it again. With a null frame nothing is uploaded.
        if (fw != s.frameWidth || fh != s.frameHeight) s.makeFrame(fw, fh);
        if (!s.upload(*frame, problem)) return false;
        s.scaleTo(width, height);
    }
    // Onto `picture`, the frame's part from (x, y) of the window, `w` x `h` of it.
    const auto frameOnto = [&](xcb_render_picture_t picture, int x, int y, int w, int h, int toX, int toY) {
        const auto u16 = [](int v) { return static_cast<std::uint16_t>(v); };
        const auto i16 = [](int v) { return static_cast<std::int16_t>(v); };
        if (w < 1 || h < 1) return;
        if (frame) {
            xcb_render_composite(s.c, XCB_RENDER_PICT_OP_SRC, s.framePicture, XCB_NONE, picture, i16(x), i16(y), 0, 0,
                                 i16(toX), i16(toY), u16(w), u16(h));
        } else {
            const xcb_render_color_t black{0, 0, 0, 0xffff};
            const xcb_rectangle_t box{i16(toX), i16(toY), u16(w), u16(h)};
            xcb_render_fill_rectangles(s.c, XCB_RENDER_PICT_OP_SRC, picture, black, 1, &box);
        }
    };
    // The overlay's rectangle clipped to the window; empty when there is no overlay or no ARGB
    // format. Example: a 400x200 overlay at (1700, 950) on a 1920x1080 window gives a box at
    // (1700, 950) of 220x130.
    const QRect box = overlay.image.isNull() || s.argbFormat == 0
                          ? QRect()
                          : QRect(overlay.at, overlay.image.size()).intersected(QRect(0, 0, width, height));
    if (box.isEmpty()) {
        frameOnto(s.windowPicture, 0, 0, width, height, 0, 0);
    } else {
        s.putOverlay(overlay.image);
        // The box: the frame under it, then the overlay over that.
        frameOnto(s.boxPicture, overlay.at.x(), overlay.at.y(), overlay.image.width(), overlay.image.height(), 0, 0);
        xcb_render_composite(s.c, XCB_RENDER_PICT_OP_OVER, s.overlayPicture, XCB_NONE, s.boxPicture, 0, 0, 0, 0, 0, 0,
                             static_cast<std::uint16_t>(overlay.image.width()),
                             static_cast<std::uint16_t>(overlay.image.height()));
        // The window around the box, then the box.
        const int bx = box.x(), by = box.y(), bw = box.width(), bh = box.height();
        // Full-width strip above the box, left and right of it, full-width strip below. In the
        // example: the top 950 rows and the 1700 pixels left of the box are drawn; the right and
        // bottom pieces are empty and skipped.
        frameOnto(s.windowPicture, 0, 0, width, by, 0, 0);
        frameOnto(s.windowPicture, 0, by, bx, bh, 0, by);
        frameOnto(s.windowPicture, bx + bw, by, width - bx - bw, bh, bx + bw, by);
        frameOnto(s.windowPicture, 0, by + bh, width, height - by - bh, 0, by + bh);
        // Takes the box's part of the box pixmap: an overlay at x -50 gives a box at 0, read from
        // 50 into the pixmap.
        xcb_render_composite(s.c, XCB_RENDER_PICT_OP_SRC, s.boxPicture, XCB_NONE, s.windowPicture,
                             static_cast<std::int16_t>(bx - overlay.at.x()), static_cast<std::int16_t>(by - overlay.at.y()),
                             0, 0, static_cast<std::int16_t>(bx), static_cast<std::int16_t>(by),
                             static_cast<std::uint16_t>(bw), static_cast<std::uint16_t>(bh));
    }
    // GetInputFocus is answered only after every earlier request is done, so its reply marks this
    // frame as shown; the flush sends the whole frame.
    s.pending = xcb_get_input_focus(s.c);
    xcb_flush(s.c);
    return true;
}

}  // namespace mtk::live
