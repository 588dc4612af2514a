// The About window's texts: the name and version lines from the bundle's information values
// (with their fallbacks) and the credits rows as inline Markdown with links, each text looked up
// in the bundle's string table. Links are composed after the lookup so translators see plain texts.
// The credits say what this build holds: generated meshes, textures and icons (no link, they are
// the project's own), the clock's faces by Debian package with the homepages and licences the
// packages state.
#pragma once

#include <string>
#include <vector>

#include "platform/system/BundleInfo.h"

namespace app {

inline const std::string ABOUT_WINDOW_IDENTIFIER = "about";
inline constexpr int ABOUT_CONTENT_WIDTH = 340;
inline constexpr int ABOUT_ICON_SIZE = 90;
inline constexpr int ABOUT_STACK_SPACING = 4;
inline constexpr int ABOUT_CREDITS_SPACING = 2;

struct CreditRow {
    std::string markdown;
    int spaceBelow = 0;
};

struct AboutContent {
    std::string title;        // the window's title
    std::string name;         // verbatim, not translated
    std::string versionLine;
    std::vector<CreditRow> credits;
};

AboutContent aboutContent(const sys::BundleInfo& bundle);

// The clock's faces as their Debian packages state them: homepage and licence.
enum class FontLicence { openFont, gpl3, authorsOwn };
struct FontCredit {
    const char* face;
    const char* package;
    const char* homepage;
    FontLicence licence;
};
const std::vector<FontCredit>& fontCredits();
// The toolkit's homepage as its package states it.
inline const std::string QT_HOMEPAGE = "https://www.qt.io/developers/";

// `name` with a word joiner on each side of its hyphens: a line may break between the words of
// a credit, never inside a package name at its hyphens (the joiners draw nothing).
std::string unbroken(const std::string& name);

// The "AboutIcon" image file of the bundle's resources; empty when there is none.
std::string aboutIconPath();

// `pattern` with each "%@" replaced by the next argument, in order; surplus markers stay.
std::string formatPattern(const std::string& pattern, const std::vector<std::string>& arguments);

}  // namespace app
