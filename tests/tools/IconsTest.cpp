// The application's generated images in the build tree's bundle: each at its size and not blank,
// the status-bar image readable on a light and on a dark panel, its disabled form visibly
// different and fainter, the SVG forms well-formed.
#include <gtest/gtest.h>

#include <QColor>
#include <QFile>
#include <QImage>
#include <QXmlStreamReader>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <set>
#include <string>

namespace {

namespace fs = std::filesystem;
// The macro is expected to come from the build, as a path to the bundle in the build tree.
const fs::path BUNDLE = VELTORA_BUNDLE_DIR;

QImage load(const fs::path& relative) {
    QImage image(QString::fromStdString((BUNDLE / relative).string()));
    // One pixel format for all files makes pixel() values comparable; an unreadable file stays a
    // null image.
    return image.convertToFormat(QImage::Format_ARGB32);
}

// Channels run 0 to 1, with green weighted most and blue least: white gives 1 and black 0.
double luminance(QColor c) { return 0.2126 * c.redF() + 0.7152 * c.greenF() + 0.0722 * c.blueF(); }

// The image over a plain panel: how many pixels stand out from it by at least `enough` in
// luminance, and the largest difference.
struct Contrast {
    int standingOut = 0;
    double largest = 0;
};
// Each pixel is blended over the panel with its straight alpha. White at alpha 0.5 over a panel of
// luminance 0.1 gives 0.55, a difference of 0.45, which does not stand out at 0.5.
Contrast contrastOn(const QImage& image, QColor panel, double enough) {
    Contrast result;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            const double a = c.alphaF();
            const QColor over = QColor::fromRgbF(c.redF() * a + panel.redF() * (1 - a), c.greenF() * a + panel.greenF() * (1 - a),
                                                 c.blueF() * a + panel.blueF() * (1 - a));
            const double d = std::abs(luminance(over) - luminance(panel));
            result.largest = std::max(result.largest, d);
            if (d >= enough) ++result.standingOut;
        }
    }
    return result;
}

TEST(Icons, EveryImageHasItsSizeAndIsNotBlank) {
    struct Case {
        std::string file;
        int size;
    };
    std::vector<Case> cases = {{"MenuBarIcon.png", 22},          {"MenuBarIcon@2x.png", 44}, {"MenuBarIcon-disabled.png", 22},
                               {"MenuBarIcon-disabled@2x.png", 44}, {"AboutIcon.png", 180}};
    // The application icon in each themed size is added to the fixed cases.
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        const std::string side = std::to_string(size);
        cases.push_back({"icons/hicolor/" + side + "x" + side + "/apps/veltora.png", size});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // An ASSERT here leaves the whole test, so later cases go unchecked once one file is
        // missing.
        ASSERT_TRUE(fs::is_regular_file(BUNDLE / c.file));
        EXPECT_GT(fs::file_size(BUNDLE / c.file), 0u);
        const QImage image = load(c.file);
        ASSERT_FALSE(image.isNull()) << "not an image";
        EXPECT_EQ(image.size(), QSize(c.size, c.size));
        int drawn = 0, clear = 0;
        std::set<QRgb> colours;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor p = image.pixelColor(x, y);
                drawn += p.alpha() >= 96;  // the disabled form is drawn half transparent
                clear += p.alpha() == 0;
                // pixel() includes alpha, so colours counts distinct colour and alpha pairs.
                colours.insert(image.pixel(x, y));
            }
        }
        const int pixels = c.size * c.size;
        // Shapes on a transparent ground: neither empty nor a filled square.
        EXPECT_GT(drawn, pixels / 8) << "too little drawn";
        EXPECT_GT(clear, 0) << "no transparent ground";
        // More than three distinct values rule out a single colour on a clear ground.
        EXPECT_GT(colours.size(), 3u) << "a flat image";
    }
}

TEST(Icons, StatusImageReadsOnLightAndDarkPanelsAndItsDisabledFormIsFainter) {
    // One near-white panel and one near-black panel, so the image must read against both.
    const QColor light(0xf2, 0xf2, 0xf2), dark(0x20, 0x21, 0x24);
    for (const char* scale : {"", "@2x"}) {
        SCOPED_TRACE(scale);
        const QImage normal = load(std::string("MenuBarIcon") + scale + ".png");
        const QImage disabled = load(std::string("MenuBarIcon-disabled") + scale + ".png");
        ASSERT_EQ(normal.size(), disabled.size());
        const int pixels = normal.width() * normal.height();
        for (QColor panel : {light, dark}) {
            SCOPED_TRACE(panel.name().toStdString());
            const Contrast n = contrastOn(normal, panel, 0.5);
            // A shape, not a speck: a good part of the slot stands out strongly.
            EXPECT_GT(n.standingOut, pixels / 6);
            // At least one pixel must differ from the panel by more than three quarters of the
            // luminance range.
            EXPECT_GT(n.largest, 0.75);
            const Contrast d = contrastOn(disabled, panel, 0.5);
            // The disabled form's strongest contrast must fall at least 0.2 below the normal
            // form's on the same panel.
            EXPECT_LT(d.largest, n.largest - 0.2) << "the disabled form must look fainter";
        }
        int differing = 0;
        for (int y = 0; y < normal.height(); ++y) {
            for (int x = 0; x < normal.width(); ++x) differing += normal.pixel(x, y) != disabled.pixel(x, y);
        }
        // At 22 × 22, more than 80 of the 484 pixels must differ between the two forms.
        EXPECT_GT(differing, pixels / 6) << "the disabled form is not a copy";
    }
}

TEST(Icons, VectorFormsAreWellFormedSvg) {
    struct Case {
        const char* file;
        int side;
        bool oneColour;
    };
    const Case cases[] = {{"icons/hicolor/scalable/apps/veltora.svg", 256, false},
                          {"icons/hicolor/symbolic/apps/veltora-symbolic.svg", 16, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        QFile file(QString::fromStdString((BUNDLE / c.file).string()));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        QXmlStreamReader xml(&file);
        int shapes = 0;
        std::set<QString> fills;
        bool root = true;
        while (!xml.atEnd()) {
            // Only start elements matter, and the first of them is the root.
            if (xml.readNext() != QXmlStreamReader::StartElement) continue;
            if (root) {
                EXPECT_EQ(xml.name(), QStringLiteral("svg"));
                // The view box must be square at the expected side: for 16 it reads "0 0 16 16".
                EXPECT_EQ(xml.attributes().value("viewBox"), QString("0 0 %1 %1").arg(c.side));
                root = false;
            }
            if (xml.name() == QStringLiteral("rect") || xml.name() == QStringLiteral("path") ||
                xml.name() == QStringLiteral("circle")) {
                ++shapes;
                // Fills are gathered from drawn shapes only, so a one-colour icon has a single
                // distinct fill value.
                fills.insert(xml.attributes().value("fill").toString());
            }
        }
        // A parse error also ends the loop early, so it is checked after the walk.
        EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
        EXPECT_GE(shapes, 6) << "the moon and the skyline";
        if (c.oneColour) {
            EXPECT_EQ(fills.size(), 1u) << "a symbolic icon is drawn in one colour";
        }
    }
}

}  // namespace
