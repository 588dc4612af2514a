#include "Veltora_3D/settings/About.h"

#include "Veltora_3D/renderer/BundleResources.h"
#include "Veltora_3D/settings/SettingRows.h"
#include "platform/appkit/StatusItem.h"

namespace app {

namespace {

// Placeholder credits: the real names and pages are filled in when the assets are chosen.
constexpr const char* MAKERS_NOTICE = "© 2026 the Veltora authors";
constexpr const char* BASED_ON_LINK = "*Veltora Classic* by the Veltora authors";
constexpr const char* BASED_ON_URL = "https://veltora.example/classic";
constexpr const char* MODELS_LINK = "*Model Library*";
constexpr const char* MODELS_URL = "https://veltora.example/models";
constexpr const char* MODEL_TITLE = "*Coastal City* by *the model's author*";
constexpr const char* FONTS_LINK = "*Font Library*";
constexpr const char* FONTS_URL = "https://veltora.example/fonts";
constexpr const char* ICONS_LINK = "*Icon Library*";
constexpr const char* ICONS_URL = "https://veltora.example/icons";
constexpr const char* ICON_TITLE = "*Wallpaper* by *the icon's author*";

std::string infoOr(const sys::BundleInfo& bundle, const std::string& key, const std::string& fallback) {
    std::optional<std::string> value = bundle.infoValue(key);
    return value ? *value : fallback;
}

}  // namespace

std::string formatPattern(const std::string& pattern, const std::vector<std::string>& arguments) {
    std::string out;
    std::size_t next = 0;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == '%' && i + 1 < pattern.size() && pattern[i + 1] == '@' && next < arguments.size()) {
            out += arguments[next++];
            ++i;
        } else {
            out += pattern[i];
        }
    }
    return out;
}

AboutContent aboutContent(const sys::BundleInfo& bundle) {
    auto tr = [&](const std::string& english) { return localized(bundle, english); };
    auto group = [&](const std::string& lead, const std::string& linkText, const std::string& url) {
        return tr(lead) + "[" + tr(linkText) + "](" + url + ")";
    };
    AboutContent content;
    content.title = tr("About");
    content.name = infoOr(bundle, sys::BUNDLE_NAME_KEY, "App");
    content.versionLine = formatPattern(tr("Version %@ (%@)"),
                                        {infoOr(bundle, sys::BUNDLE_SHORT_VERSION_KEY, "Unknown"),
                                         infoOr(bundle, sys::BUNDLE_VERSION_KEY, "Unknown")});
    content.credits = {
        {tr(MAKERS_NOTICE), 12},
        {group("Based on ", BASED_ON_LINK, BASED_ON_URL), 0},
        {tr("used according to the **MIT license**"), 5},
        {group("3D models are from the ", MODELS_LINK, MODELS_URL), 0},
        {tr(MODEL_TITLE), 5},
        {group("Fonts are from the ", FONTS_LINK, FONTS_URL), 0},
        {tr("used according to the **SIL Open Font License**"), 5},
        {group("Icons are from the ", ICONS_LINK, ICONS_URL), 0},
        {tr(ICON_TITLE), 5},
    };
    return content;
}

std::string aboutIconPath() { return appkit::Image::named("AboutIcon", BundleResources::root().string()).path; }

}  // namespace app
