/*
 * Builds the About window's texts. The name and version come from the bundle's information values,
 * with fallbacks. The credits rows are Markdown: each visible text is looked up through localized
 * first, and links and URLs are joined around it afterwards. Font credits come from a fixed table.
 * Faces are listed with linked homepages and hyphen-protected package names, and any face not
 * under the open font licence is named again as an exception with its licence.
 */
#include "Veltora_3D/settings/About.h"

#include "Veltora_3D/renderer/BundleResources.h"
#include "Veltora_3D/settings/SettingRows.h"
#include "platform/appkit/StatusItem.h"

namespace app {

namespace {

constexpr const char* MAKERS_NOTICE = "© 2026 the Veltora authors";
// The toolkit the program is built on, with the homepage and licence its Debian package states.
constexpr const char* BASED_ON_LINK = "*Qt 6* by *The Qt Company*";
constexpr const char* BASED_ON_LICENCE = "used according to the **GNU LGPL version 3**";
// The meshes, textures and icons come from this project's own generators: nothing to link to.
constexpr const char* MODELS_SOURCE = "*Veltora bundle generator*";
constexpr const char* MODEL_TITLE = "*Night city, islands and sky* by *the Veltora authors*";
constexpr const char* FONTS_SOURCE = "*Debian font packages*";
constexpr const char* ICONS_SOURCE = "*Veltora icon generator*";
constexpr const char* ICON_TITLE = "*Skyline under a crescent moon* by *the Veltora authors*";

// Returns the English name, which the caller then passes through the string-table lookup. The
// empty result is reached only by a value outside the three enumerators.
std::string licenceName(FontLicence licence) {
    switch (licence) {
        case FontLicence::openFont: return "SIL Open Font License";
        case FontLicence::gpl3: return "GNU GPL version 3";
        case FontLicence::authorsOwn: return "its author's free licence";
    }
    return "";
}

// The fallback is used only when the bundle has no value for the key; a value that is present but
// empty is returned as it is.
std::string infoOr(const sys::BundleInfo& bundle, const std::string& key, const std::string& fallback) {
    std::optional<std::string> value = bundle.infoValue(key);
    return value ? *value : fallback;
}

}  // namespace

// A single left-to-right scan, in which each "%@" takes the next argument. Inserted arguments are
// not rescanned. Once the arguments run out, any remaining markers are copied literally. For
// example, "Version %@ (%@)" with {"1.2", "34"} gives "Version 1.2 (34)", while with only {"1.2"}
// it gives "Version 1.2 (%@)".
std::string formatPattern(const std::string& pattern, const std::vector<std::string>& arguments) {
    std::string out;
    std::size_t next = 0;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == '%' && i + 1 < pattern.size() && pattern[i + 1] == '@' && next < arguments.size()) {
            out += arguments[next++];
            // Skips the '@' of the marker just replaced.
            ++i;
        } else {
            out += pattern[i];
        }
    }
    return out;
}

AboutContent aboutContent(const sys::BundleInfo& bundle) {
    // The lead and the link text are translated separately, and the URL is added only after the
    // lookup, so no translated string contains a URL.
    auto tr = [&](const std::string& english) { return localized(bundle, english); };
    auto group = [&](const std::string& lead, const std::string& linkText, const std::string& url) {
        return tr(lead) + "[" + tr(linkText) + "](" + url + ")";
    };
    AboutContent content;
    content.title = tr("About");
    content.name = infoOr(bundle, sys::BUNDLE_NAME_KEY, "App");
    // The translated pattern's markers are filled in order: the short version first, then the
    // build version. Either one becomes "Unknown" when the bundle lacks it.
    content.versionLine = formatPattern(tr("Version %@ (%@)"),
                                        {infoOr(bundle, sys::BUNDLE_SHORT_VERSION_KEY, "Unknown"),
                                         infoOr(bundle, sys::BUNDLE_VERSION_KEY, "Unknown")});
    // The faces with their packages, each linked to the homepage its package states.
    std::string faces;
    // Collects the faces not under the open font licence. With the table's two such entries, the
    // licence line ends ", except *A* (**GNU GPL version 3**), *B* (**its author's free
    // licence**)", with the face names in place of A and B.
    std::string exceptions;
    for (const FontCredit& font : fontCredits()) {
        // The separator is added only after the first face. The face is italic inside its link,
        // and the package name goes through unbroken.
        faces += (faces.empty() ? "" : ", ") + std::string("[*") + font.face + "*](" + font.homepage + ") (" +
                 unbroken(font.package) + ")";
        if (font.licence != FontLicence::openFont) {
            exceptions += (exceptions.empty() ? "" : ", ") + std::string("*") + font.face + "* (**" +
                          tr(licenceName(font.licence)) + "**)";
        }
    }
    std::string fontLicences = tr("used according to the **SIL Open Font License**");
    // The ", except " joiner is its own string-table entry, so translators can change it
    // independently of the sentence before it.
    if (!exceptions.empty()) fontLicences += tr(", except ") + exceptions;
    // The number is the space below each row: 12 after the notice, 5 after the last line of each
    // credit, and 0 between the two lines of a credit.
    content.credits = {
        {tr(MAKERS_NOTICE), 12},
        {group("Based on ", BASED_ON_LINK, QT_HOMEPAGE), 0},
        {tr(BASED_ON_LICENCE), 5},
        {tr("3D models are from the ") + tr(MODELS_SOURCE), 0},
        {tr(MODEL_TITLE), 5},
        {tr("Fonts are from the ") + tr(FONTS_SOURCE) + ": " + faces, 0},
        {fontLicences, 5},
        {tr("Icons are from the ") + tr(ICONS_SOURCE), 0},
        {tr(ICON_TITLE), 5},
    };
    return content;
}

// Built once. Its order is the order in which the faces appear in the credits line.
const std::vector<FontCredit>& fontCredits() {
    static const std::vector<FontCredit> credits{
        {"GFS Didot", "fonts-gfs-didot", "https://www.greekfontsociety.gr/", FontLicence::openFont},
        {"Comfortaa", "fonts-comfortaa", "http://aajohan.deviantart.com/art/Comfortaa-font-105395949", FontLicence::openFont},
        {"League Spartan", "fonts-league-spartan", "https://github.com/theleagueof/league-spartan", FontLicence::openFont},
        {"Courier Prime", "fonts-courier-prime", "https://quoteunquoteapps.com/courierprime/", FontLicence::openFont},
        {"Beteckna GS", "fonts-beteckna", "https://github.com/jeffmcneill/beteckna", FontLicence::gpl3},
        {"Routed Gothic", "fonts-routed-gothic", "https://webonastick.com/fonts/routed-gothic/", FontLicence::openFont},
        {"DotGothic16", "fonts-dotgothic16", "https://github.com/fontworks-fonts/DotGothic16", FontLicence::openFont},
        {"Bebas Neue", "fonts-bebas-neue", "https://dharmatype.com/bebas-neue", FontLicence::openFont},
        {"Ferrite Core", "fonts-ferrite-core", "https://github.com/froyotam/ferrite-core", FontLicence::openFont},
        {"Misaki Gothic", "fonts-misaki", "https://littlelimit.net/misaki.htm", FontLicence::authorsOwn},
    };
    return credits;
}

// Each '-' becomes word joiner, '-', word joiner; for example, "a-b" becomes "a" + joiner + "-" +
// joiner + "b". The string is walked byte by byte, which copies multi-byte UTF-8 characters
// unchanged, because none of their bytes equals '-'.
std::string unbroken(const std::string& name) {
    constexpr const char* WORD_JOINER = "\u2060";
    std::string out;
    for (char c : name) {
        if (c == '-') {
            out += std::string(WORD_JOINER) + c + WORD_JOINER;
        } else {
            out += c;
        }
    }
    return out;
}

std::string aboutIconPath() { return appkit::Image::named("AboutIcon", BundleResources::root().string()).path; }

}  // namespace app
