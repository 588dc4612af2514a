// The clock overlay's look: an observable object whose six published fields AppState fills from
// the clock keys; every store announces a change so the content redraws.
// Decisions: a font is a plain description (system or custom family, size, weight); the named
// families the Settings window offers are drawn with free stand-in faces shipped in the bundle's
// "fonts" folder (clockFontFile), and a name without one is left to the toolkit's substitution.
#pragma once

#include <optional>
#include <string>

#include "platform/rx/Observable.h"

namespace app {

struct ClockFont {
    bool system = false;  // the system font, else the custom family `name`
    std::string name;
    double size = 0.0;
    int weight = 400;  // 400 regular, 700 bold
    bool operator==(const ClockFont&) const = default;

    static ClockFont systemFont(double size, int weight) { return ClockFont{true, "", size, weight}; }
    static ClockFont custom(std::string name, double size) { return ClockFont{false, std::move(name), size, 400}; }
};

inline constexpr int FONT_WEIGHT_BOLD = 700;

class ClockStyleManager : public rx::ObservableObject {
public:
    ClockStyleManager() = default;

    rx::Published<ClockFont> selectedFont{*this, ClockFont::systemFont(220, FONT_WEIGHT_BOLD)};
    rx::Published<std::string> timeFormat{*this, "hh:mm"};
    rx::Published<bool> enabled{*this, true};
    rx::Published<double> opacity{*this, 0.7};
    rx::Published<float> size{*this, 220.0f};
    rx::Published<std::string> fontName{*this, ""};

    // selectedFont = the custom font `name` at the current size, then fontName = name.
    void setFontName(const std::string& name);
    // size = value, then selectedFont = the custom font fontName at that size.
    void setSize(float value);
};

// The bundle-relative file ("fonts/...") of the face that stands in for a clock font name, if any.
std::optional<std::string> clockFontFile(const std::string& fontName);

}  // namespace app
