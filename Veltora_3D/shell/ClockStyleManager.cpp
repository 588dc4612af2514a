#include "Veltora_3D/shell/ClockStyleManager.h"

#include <array>
#include <utility>

namespace app {

void ClockStyleManager::setFontName(const std::string& name) {
    selectedFont = ClockFont::custom(name, size.get());
    fontName = name;
}

void ClockStyleManager::setSize(float value) {
    size = value;
    selectedFont = ClockFont::custom(fontName.get(), size.get());
}

namespace {

// The ten names the Settings window stores, each with a free face of a like style from the
// distribution's font packages (copied into the bundle at build time).
constexpr std::array<std::pair<const char*, const char*>, 10> CLOCK_FONT_FILES{{
    {"Abril Fatface", "GFSDidotBold.otf"},
    {"Baloo", "Comfortaa-Bold.ttf"},
    {"Black Ops One", "LeagueSpartan-Black.otf"},
    {"CarbonType", "CourierPrime-Bold.otf"},
    {"Limelight", "BetecknaGS-Bold.ttf"},
    {"Major Snafu", "routed-gothic-wide.ttf"},
    {"Nyamomobile", "DotGothic16-Regular.ttf"},
    {"Oswald", "BebasNeue-Regular.otf"},
    {"Virgo 01", "FerriteCoreDX-Regular.otf"},
    {"Yukarimobile", "misaki_gothic.ttf"},
}};

}  // namespace

std::optional<std::string> clockFontFile(const std::string& fontName) {
    for (const auto& [name, file] : CLOCK_FONT_FILES) {
        if (fontName == name) return std::string("fonts/") + file;
    }
    return std::nullopt;
}

}  // namespace app
