// What a window-backed view offers the code that hosts it, beyond MTKView, without naming the
// toolkit: a text drawn over each frame, an appearance callback, and the native widget to embed.
// Decision: the overlay is a plain description (text, font, colours, layout rule), so the code
// that decides what is drawn stays free of the toolkit and is checked without a window; the view
// paints it after the scene's frame.
#pragma once

#include <algorithm>
#include <functional>
#include <optional>
#include <string>

namespace mtk {

struct OverlayColor {
    double red = 0.0;
    double green = 0.0;
    double blue = 0.0;
    double alpha = 1.0;
    bool operator==(const OverlayColor&) const = default;
};

// A rectangle in points from the view's top-left corner.
struct OverlayRect {
    double x = 0.0;
    double y = 0.0;
    double width = 0.0;
    double height = 0.0;
    bool operator==(const OverlayRect&) const = default;
};

struct TextOverlay {
    std::string text;
    // The family asked for; with systemFont the toolkit's own default family instead.
    std::string fontFamily;
    bool systemFont = false;
    // A font file that stands in for the family (registered once by the view), or empty.
    std::string fontFile;
    // 100 (thin) to 900 (black); 400 regular, 700 bold. A font file's own face wins.
    int weight = 400;
    double pointSize = 12.0;
    OverlayColor color;
    double opacity = 1.0;
    OverlayColor shadowColor;
    double shadowRadius = 0.0;
    double shadowOffsetX = 0.0;
    double shadowOffsetY = 0.0;
    // The band the text is centred in: the full width of the view from bandTop, bandHeightFraction
    // of the view's height high. Lines are centred; text wider than the view wraps. A text taller
    // than the band is moved no further than needed to stay inside the view (see textTop); one that
    // cannot be whole inside the view at pointSize is drawn smaller until it is.
    double bandTop = 0.0;
    double bandHeightFraction = 1.0;

    bool operator==(const TextOverlay&) const = default;

    OverlayRect band(double viewWidth, double viewHeight) const {
        return OverlayRect{0.0, bandTop, viewWidth, bandHeightFraction * viewHeight};
    }

    // The top of the text's box, `textHeight` high: centred in the band where that keeps it inside
    // the view, else against the view's nearer edge; a text taller than the view starts at its top.
    double textTop(double textHeight, double viewWidth, double viewHeight) const {
        const OverlayRect b = band(viewWidth, viewHeight);
        const double centred = b.y + (b.height - textHeight) / 2.0;
        return std::max(0.0, std::min(centred, viewHeight - textHeight));
    }
};

class HostedView {
public:
    virtual ~HostedView() = default;
    // Shown over every following frame until replaced; none removes it.
    virtual void setTextOverlay(std::optional<TextOverlay> overlay) = 0;
    virtual const std::optional<TextOverlay>& textOverlay() const = 0;
    // Run each time the view comes on screen after it was put into a (new) parent.
    virtual void setAppearHandler(std::function<void()> handler) = 0;
    // The toolkit widget to embed (a QWidget*), made on first use; null when it cannot be made.
    virtual void* nativeWidget() = 0;
};

}  // namespace mtk
