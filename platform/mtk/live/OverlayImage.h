// The live view's text overlay as an image: the text with its blurred shadow, rasterised on the
// CPU with Qt once per change, then uploaded and composited by the GPU layer. Qt-only.
// - The image is cropped to what it makes visible (the text's and shadow's non-transparent box),
//   so a frame composites that box and nothing of the empty band around it.
// - The text is centred across the view by its ink (what is drawn), not by its advance box, and
//   always stays whole inside the view: a text that does not fit at its size is drawn smaller
//   until its ink lies clear of the view's edges.
// - Font files are read through the one reader of outside files, capped at MAX_FONT_FILE_BYTES,
//   and registered from the bytes read: a FIFO or an oversized file is refused, never read whole.
#pragma once

#include <QImage>
#include <QPoint>
#include <QRawFont>
#include <QSize>
#include <QString>

#include <cstddef>
#include <map>
#include <string>

#include "platform/mtk/live/HostedView.h"

namespace mtk::live {

struct OverlayImage {
    QImage image;  // premultiplied ARGB32 (BGRA bytes); null when nothing shows
    QPoint at;     // its top-left in view pixels
};

class OverlayRasteriser {
public:
    // Larger than any single font file a desktop ships (the largest CJK faces are about 20 MB).
    static constexpr std::size_t MAX_FONT_FILE_BYTES = std::size_t{64} << 20;

    // The overlay on a view of `pixels` device pixels at `ratio` device pixels per point.
    OverlayImage rasterise(const TextOverlay& overlay, QSize pixels, double ratio);

private:
    struct Font {
        QString family;  // empty when the file could not be registered
        QRawFont raw;
    };
    const Font* fontFile(const std::string& path);
    std::map<std::string, Font> fonts_;
};

}  // namespace mtk::live
