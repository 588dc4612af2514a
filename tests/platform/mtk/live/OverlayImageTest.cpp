// The overlay's image as the live view uploads it, under Qt's offscreen platform (no GPU): it
// covers only what it makes visible, a clock too large for its screen is drawn smaller until it
// is whole inside it, and a font file that is no regular file or too long is refused unread.
#include <gtest/gtest.h>

#include <QGuiApplication>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/mtk/live/OverlayImage.h"

namespace {

QGuiApplication& application() {
    static int argc = 1;
    static char name[] = "platform_mtk_live_overlay_tests";
    static char* argv[] = {name, nullptr};
    static QGuiApplication* app = new QGuiApplication(argc, argv);
    return *app;
}

// The clock as the shell sets it up, in the face Virgo stands for.
mtk::TextOverlay clock(const std::string& text, double size) {
    mtk::TextOverlay o;
    o.text = text;
    o.fontFamily = "Virgo 01";
    o.fontFile = std::string(CLOCK_FONT_DIR) + "/FerriteCoreDX-Regular.otf";
    o.pointSize = size;
    o.color = mtk::OverlayColor{142.0 / 255.0, 142.0 / 255.0, 147.0 / 255.0, 1.0};
    o.shadowColor = mtk::OverlayColor{0, 0, 0, 1};
    o.shadowRadius = 10;
    o.bandHeightFraction = 0.2;
    return o;
}

// The box of the image's pixels brighter than `level` (text, not shadow), in view pixels.
QRect brightBox(const mtk::live::OverlayImage& made, int level) {
    QRect box;
    for (int y = 0; y < made.image.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(made.image.constScanLine(y));
        for (int x = 0; x < made.image.width(); ++x) {
            if (qGreen(row[x]) > level) box |= QRect(made.at.x() + x, made.at.y() + y, 1, 1);
        }
    }
    return box;
}

class OverlayImageTest : public ::testing::Test {
protected:
    void SetUp() override {
        application();
        if (!std::filesystem::exists(clock("", 1).fontFile)) GTEST_SKIP() << "the bundle has no clock faces";
    }
    mtk::live::OverlayRasteriser rasteriser;
};

// At the largest size on narrower screens the digits would cross both edges.
TEST_F(OverlayImageTest, TheClockStaysWholeInsideScreensItIsTooLargeFor) {
    struct Case {
        int width, height;
        double ratio;
    };
    for (const Case c : {Case{1280, 1024, 1}, Case{1366, 768, 1}, Case{800, 600, 1}, Case{2732, 1536, 2}, Case{600, 1000, 1}}) {
        for (const char* text : {"12:45", "20:08", "00:00"}) {
            const auto made = rasteriser.rasterise(clock(text, 350), QSize(c.width, c.height), c.ratio);
            ASSERT_FALSE(made.image.isNull()) << c.width << "x" << c.height << " " << text;
            const QRect text_ = brightBox(made, 60);
            const QString where = QString("%1 at %2x%3").arg(text).arg(c.width).arg(c.height);
            ASSERT_FALSE(text_.isEmpty()) << where.toStdString();
            EXPECT_GT(text_.left(), 0) << where.toStdString() << ": the text reaches the left edge";
            EXPECT_LT(text_.right(), c.width - 1) << where.toStdString() << ": the text reaches the right edge";
            EXPECT_GT(text_.top(), 0) << where.toStdString();
            EXPECT_LT(text_.bottom(), c.height - 1) << where.toStdString();
            EXPECT_GT(text_.width(), c.width / 2) << where.toStdString() << ": no smaller than it must be";
        }
    }
}

// Centred by what it draws: a face's advance box can sit far off its digits (Virgo's stand-in left
// 1 px on one side and 41 on the other at 1280x1024). Every face of the bundle, at the smallest
// and largest sizes the settings offer, fitting and too large.
TEST_F(OverlayImageTest, TheClocksInkIsCentredAcrossTheScreenInEveryFace) {
    std::vector<std::filesystem::path> faces;
    for (const auto& entry : std::filesystem::directory_iterator(CLOCK_FONT_DIR)) faces.push_back(entry.path());
    std::sort(faces.begin(), faces.end());
    ASSERT_GE(faces.size(), 10u);
    for (const auto& face : faces) {
        for (const QSize screen : {QSize(1280, 1024), QSize(1366, 768), QSize(1920, 1080)}) {
            for (const double size : {150.0, 350.0}) {
                for (const char* text : {"12:45", "1:07"}) {
                    mtk::TextOverlay o = clock(text, size);
                    o.fontFile = face.string();
                    const auto made = rasteriser.rasterise(o, screen, 1);
                    const std::string where = face.filename().string() + " " + text + " at " + std::to_string(size) +
                                              " on " + std::to_string(screen.width()) + "x" +
                                              std::to_string(screen.height());
                    const QRect ink = brightBox(made, 8);
                    ASSERT_FALSE(ink.isEmpty()) << where;
                    const int left = ink.left(), right = screen.width() - 1 - ink.right();
                    EXPECT_LE(std::abs(left - right), 2) << where << ": ink margins " << left << " and " << right;
                    EXPECT_GT(std::min(left, right), 0) << where;
                }
            }
        }
    }
}

TEST_F(OverlayImageTest, AClockThatFitsKeepsItsSizeAndItsImageIsOnlyItsVisibleBox) {
    const auto wide = rasteriser.rasterise(clock("12:45", 350), QSize(4000, 1080), 1);
    const auto fitting = rasteriser.rasterise(clock("12:45", 350), QSize(1920, 1080), 1);
    ASSERT_FALSE(wide.image.isNull());
    ASSERT_FALSE(fitting.image.isNull());
    EXPECT_EQ(brightBox(fitting, 60).size(), brightBox(wide, 60).size()) << "a clock that fits is drawn at its size";
    // A clock of the default size on a 1080p screen: its text and shadow, not a band the screen's
    // width.
    const auto small = rasteriser.rasterise(clock("12:45", 150), QSize(1920, 1080), 1);
    ASSERT_FALSE(small.image.isNull());
    const QRect text = brightBox(small, 60);
    EXPECT_LT(small.image.width(), text.width() + 2 * 40) << "wider than the text and its shadow";
    EXPECT_LT(small.image.height(), text.height() + 2 * 40) << "taller than the text and its shadow";
    // Every edge row and column of the image holds something visible.
    const QImage& i = small.image;
    const auto visibleRow = [&](int y) {
        for (int x = 0; x < i.width(); ++x) if (qAlpha(i.pixel(x, y)) != 0) return true;
        return false;
    };
    const auto visibleColumn = [&](int x) {
        for (int y = 0; y < i.height(); ++y) if (qAlpha(i.pixel(x, y)) != 0) return true;
        return false;
    };
    EXPECT_TRUE(visibleRow(0) && visibleRow(i.height() - 1) && visibleColumn(0) && visibleColumn(i.width() - 1));
}

// A FIFO nobody writes would block a reader for good; a sparse file of 4 GB would be read whole.
TEST_F(OverlayImageTest, AFontFileThatIsNoRegularFileOrTooLongIsRefusedUnread) {
    const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                      ("overlay-fonts-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::filesystem::path fifo = dir / "Fifo.ttf", sparse = dir / "Sparse.ttf";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    {
        const int fd = ::open(sparse.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::ftruncate(fd, off_t{4} << 30), 0);
        ::close(fd);
    }
    const auto peakKiB = [] {
        std::ifstream status("/proc/self/status");
        std::string line;
        while (std::getline(status, line)) {
            if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
        }
        return 0L;
    };
    const long before = peakKiB();
    for (const auto& file : {fifo, sparse}) {
        mtk::TextOverlay o = clock("12:45", 40);
        o.fontFile = file.string();
        const auto made = rasteriser.rasterise(o, QSize(640, 360), 1);
        EXPECT_FALSE(made.image.isNull()) << file << ": the text is drawn in a substituted family";
    }
    EXPECT_LT(peakKiB() - before, 256L * 1024) << "the sparse file was read";
    std::filesystem::remove_all(dir);
}

}  // namespace
