/*
 * Turns a TextOverlay into a premultiplied image placed in view pixels, cropped to what it makes
 * visible. rasterise picks a font (the system font, a font file registered once through fontFile
 * and kept in fonts_, or a family name), lays the text out in the overlay's band, and draws it
 * white on a padded canvas so that visibleBox can measure its ink. The ink is centred across the
 * view and the size shrunk until it keeps clear of the edges. A shadow is then blurred from the
 * ink's coverage and offset, and the text is laid over it pixel by pixel.
 */
#include "platform/mtk/live/OverlayImage.h"

#include <QByteArray>
#include <QFont>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPainter>
#include <QRectF>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "platform/system/process/RegularFile.h"
#include "platform/system/process/UserLine.h"

namespace mtk::live {
namespace {

// A gaussian of deviation sigma approximated by three box blurs, on one channel in place.
void blur(std::vector<float>& a, int w, int h, double sigma) {
    // Returns with nothing done for a zero or negative deviation or an empty image, so a
    // shadowRadius of 0 leaves the coverage unblurred.
    if (sigma <= 0.0 || w <= 0 || h <= 0) return;
    // The box width for three passes is sqrt(12·σ²/3 + 1), and the radius is half of it, at least
    // 1: for σ = 3, sqrt(37) ≈ 6.08, halved ≈ 3.04, so radius 3 and a 7-sample box.
    const int radius = std::max(1, static_cast<int>(std::lround(std::sqrt(12.0 * sigma * sigma / 3.0 + 1.0) / 2.0)));
    std::vector<float> tmp(a.size());
    const auto pass = [&](bool horizontal) {
        // A line is a row in the horizontal pass and a column in the vertical one. Both passes
        // write all w·h entries of tmp, so the swap at the end never leaves stale values.
        const int lines = horizontal ? h : w, length = horizontal ? w : h;
        for (int line = 0; line < lines; ++line) {
            const auto at = [&](int i) -> float& {
                return horizontal ? a[static_cast<std::size_t>(line) * w + i] : a[static_cast<std::size_t>(i) * w + line];
            };
            double sum = 0.0;
            // The running sum starts on the window centred at index 0. Samples outside the line
            // count as zero, so the edges fade toward transparent.
            for (int i = -radius; i <= radius; ++i) sum += (i >= 0 && i < length) ? at(i) : 0.0f;
            for (int i = 0; i < length; ++i) {
                const std::size_t out = horizontal ? static_cast<std::size_t>(line) * w + i
                                                   : static_cast<std::size_t>(i) * w + line;
                // The sum is divided by the full window width even at the edges, which keeps the
                // missing samples as zeros rather than renormalising.
                tmp[out] = static_cast<float>(sum / (2 * radius + 1));
                // The window slides by one: the sample entering at i+radius+1 is added and the one
                // leaving at i-radius is dropped, so the sum is centred on i+1 for the next
                // output.
                const int add = i + radius + 1, drop = i - radius;
                if (add < length) sum += at(add);
                if (drop >= 0) sum -= at(drop);
            }
        }
        a.swap(tmp);
    };
    // Three horizontal and vertical pass pairs, so each direction is box-blurred three times,
    // which approaches a gaussian.
    for (int i = 0; i < 3; ++i) {
        pass(true);
        pass(false);
    }
}

// The box of the image's pixels with any alpha; empty when there are none.
QRect visibleBox(const QImage& image) {
    // The bounds start inverted, so the first pixel with any alpha sets all four. right staying at
    // -1 means no such pixel was found.
    int left = image.width(), right = -1, top = image.height(), bottom = -1;
    for (int y = 0; y < image.height(); ++y) {
        // Each row is read as 32-bit QRgb, so the image must be a 32-bit format; every caller here
        // passes ARGB32_Premultiplied.
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(row[x]) == 0) continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    // The two-point QRect takes both corners inclusively, so a single visible pixel at (5,7) gives
    // a 1×1 box.
    return right < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

}  // namespace

// Each path is read and registered at most once. A failure is stored too, with an empty family, so
// a bad file is reported once and never read again.
const OverlayRasteriser::Font* OverlayRasteriser::fontFile(const std::string& path) {
    auto it = fonts_.find(path);
    if (it == fonts_.end()) {
        Font font;
        std::string bytes, problem;
        if (!sys::readRegularFile(path, MAX_FONT_FILE_BYTES, bytes, problem)) {
            sys::sayLine("cannot read the font file " + path + ": " + problem + "; the family is substituted");
        } else {
            const QByteArray data(bytes.data(), static_cast<qsizetype>(bytes.size()));
            const int id = QFontDatabase::addApplicationFontFromData(data);
            if (id >= 0 && !QFontDatabase::applicationFontFamilies(id).isEmpty()) {
                font.family = QFontDatabase::applicationFontFamilies(id).first();
                // The raw font at size 12 serves only to read the file's own weight and style; the
                // drawn size is set later on the QFont.
                font.raw = QRawFont(data, 12);
            } else {
                sys::sayLine("the font file " + path + " holds no font Qt can use; the family is substituted");
            }
        }
        it = fonts_.emplace(path, std::move(font)).first;
    }
    // Null for a failed file, so rasterise falls through to the overlay's family name.
    return it->second.family.isEmpty() ? nullptr : &it->second;
}

OverlayImage OverlayRasteriser::rasterise(const TextOverlay& o, QSize pixels, double ratio) {
    // Empty text or an empty view gives a null image, which OverlayLayer takes as nothing to draw.
    if (o.text.empty() || pixels.isEmpty()) return {};
    QFont font;
    // The choices are tried in order: the system font, then a readable font file, then fontFamily.
    // A font file that fails to load lands on the family-name branch.
    if (o.systemFont) {
        font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
        font.setWeight(static_cast<QFont::Weight>(o.weight));
    } else if (const Font* file = o.fontFile.empty() ? nullptr : fontFile(o.fontFile)) {
        font = QFont(file->family);
        // The file's own weight and style win when its raw font is valid; otherwise the overlay's
        // weight is used with an upright style.
        font.setWeight(static_cast<QFont::Weight>(file->raw.isValid() ? file->raw.weight() : o.weight));
        font.setStyle(file->raw.isValid() ? file->raw.style() : QFont::StyleNormal);
    } else {
        font = QFont(QString::fromStdString(o.fontFamily));
        font.setWeight(static_cast<QFont::Weight>(o.weight));
    }
    // The band is computed in points, so the pixel size is divided by the ratio: 3840×2160 pixels
    // at ratio 2 is a 1920×1080-point view.
    const OverlayRect b = o.band(pixels.width() / ratio, pixels.height() / ratio);
    const QString text = QString::fromStdString(o.text);
    const int flags = Qt::AlignCenter | Qt::TextWordWrap | Qt::TextDontClip;
    // The shadow's room around the ink: three times its radius in pixels plus 2. For shadowRadius
    // 4 at ratio 2 that is ceil(24) + 2 = 26 pixels per side.
    const int margin = static_cast<int>(std::ceil(3.0 * o.shadowRadius * ratio)) + 2;

    // The text at a size, drawn on a canvas that reaches half an em past its laid-out box (no
    // face's ink reaches further), so that its ink is measured whole. The ink, not the laid-out
    // box, is centred across the view and fitted inside it: a face's advance box can sit well off
    // what it draws. Shrunk until the ink keeps clear of the view's edges.
    QImage mask;
    QPoint maskAt;
    QRect ink;
    double size = o.pointSize * ratio;
    for (int attempt = 0;; ++attempt) {
        font.setPixelSize(std::max(1, static_cast<int>(std::lround(size))));
        QRectF band(b.x * ratio, b.y * ratio, b.width * ratio, b.height * ratio);
        QRectF textRect = QFontMetricsF(font).boundingRect(band, flags, text);
        // textTop gives the wanted top in points. Scaled to pixels, its difference from the
        // laid-out top is the vertical shift applied to both the band and the laid-out box.
        const double shift = o.textTop(textRect.height() / ratio, b.width, pixels.height() / ratio) * ratio - textRect.top();
        band.translate(0.0, shift);
        textRect.translate(0.0, shift);
        // Half the pixel size plus one: a 48 px font gets 25 px of canvas beyond its laid-out box
        // on every side.
        const double reach = std::ceil(font.pixelSize() / 2.0) + 1.0;
        const QRect canvas = textRect.adjusted(-reach, -reach, reach, reach).toAlignedRect();
        mask = QImage(canvas.size(), QImage::Format_ARGB32_Premultiplied);
        mask.fill(Qt::transparent);
        {
            QPainter p(&mask);
            p.setRenderHint(QPainter::TextAntialiasing);
            p.setFont(font);
            p.setPen(Qt::white);
            // The band is moved into canvas coordinates, whose origin is the canvas's top-left in
            // the view.
            p.drawText(band.translated(-canvas.topLeft()), flags, text);
        }
        // The ink is measured on the canvas and moved back to view coordinates.
        ink = visibleBox(mask).translated(canvas.topLeft());
        // Text that draws no ink, such as only spaces, gives a null image.
        if (ink.isEmpty()) return {};
        // Whole pixels, so the margins left and right differ by one at most.
        const int dx = (pixels.width() - ink.width()) / 2 - ink.left();
        ink.translate(dx, 0);
        maskAt = canvas.topLeft() + QPoint(dx, 0);
        // Clear means at least one empty pixel between the ink and every edge of the view.
        const bool clear = ink.left() > 0 && ink.top() > 0 && ink.right() < pixels.width() - 1 &&
                           ink.bottom() < pixels.height() - 1;
        // The loop stops once the ink is clear, at 1 px, or after the 17th try (attempt 0 to 16),
        // so a text that cannot fit still ends.
        if (clear || font.pixelSize() <= 1 || attempt == 16) break;
        const double tall = std::max(textRect.height(), static_cast<double>(ink.height()));
        // The fit leaves 2 px per side. The size shrinks by at most half per try and always by at
        // least 1 px, so every try makes progress. For example, ink 2000 px wide on a 1920 px view
        // gives a fit of 1916/2000 = 0.958, taking a 100 px size to 95.8.
        const double fit = std::min((pixels.width() - 4.0) / ink.width(), (pixels.height() - 4.0) / tall);
        size = std::min(size * std::max(fit, 0.5), font.pixelSize() - 1.0);
    }
    // The image: the ink with room for its shadow, inside the view.
    const QRect at = ink.adjusted(-margin, -margin, margin, margin).intersected(QRect(QPoint(0, 0), pixels));
    if (at.isEmpty()) return {};
    // maskAt is the canvas's top-left after the horizontal centring, so subtracting it turns the
    // view rectangle into canvas coordinates.
    mask = mask.copy(at.translated(-maskAt));

    const int w = at.width(), h = at.height();
    std::vector<float> coverage(static_cast<std::size_t>(w) * h), shadow;
    for (int y = 0; y < h; ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(mask.constScanLine(y));
        // The text's coverage from 0 to 1 per pixel, taken from the white text's alpha.
        for (int x = 0; x < w; ++x) coverage[static_cast<std::size_t>(y) * w + x] = qAlpha(row[x]) / 255.0f;
    }
    mask = QImage();
    shadow = coverage;
    // The radius is taken as twice the deviation, as the blur radius of a drop shadow.
    blur(shadow, w, h, o.shadowRadius * ratio / 2.0);
    // The offset in device pixels. Pixel (x, y) takes its shadow from (x-dx, y-dy), and a source
    // outside the image gives no shadow there.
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
            // The text's alpha at this pixel: its coverage times the colour's alpha and the
            // overlay's opacity, clamped to 0..1.
            const double t = coverage[static_cast<std::size_t>(y) * w + x] * o.color.alpha * opacity;
            const auto channel = [&](double text, double shade) {
                // A premultiplied source-over of the text on its shadow: each channel is colour·t
                // + shadowColour·s·(1-t), so the stored bytes are already premultiplied.
                return std::clamp(static_cast<int>(std::lround((text * t + shade * s * (1.0 - t)) * 255.0)), 0, 255);
            };
            // The alpha is t + s·(1-t): text at 0.5 over shadow at 0.8 gives 0.9, stored as 230.
            const int a = std::clamp(static_cast<int>(std::lround((t + s * (1.0 - t)) * 255.0)), 0, 255);
            row[x] = qRgba(channel(o.color.red, o.shadowColor.red), channel(o.color.green, o.shadowColor.green),
                           channel(o.color.blue, o.shadowColor.blue), a);
        }
    }
    // The result is cropped again to its visible pixels, so the margin the shadow did not reach is
    // not composited. The position adds the crop's offset to the image's place in the view.
    const QRect visible = visibleBox(out);
    if (visible.isEmpty()) return {};
    return OverlayImage{out.copy(visible), at.topLeft() + visible.topLeft()};
}

}  // namespace mtk::live
