/*
 * Tests for the About window content and its credits. aboutContent reads the name and version
 * values and translated strings from a BundleInfo, falling back to fixed texts, and builds the
 * version line, the title and nine Markdown credit rows. Layout checks compare each row's spacing
 * and opening text and limit every link to the Qt homepage or a homepage listed by fontCredits. A
 * further test asks dpkg on the running system whether those packages are installed and whether
 * their homepages and licences match the credits, skipping when dpkg gives no answer.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "Veltora_3D/renderer/BundleResources.h"
#include "Veltora_3D/settings/About.h"

namespace app {
namespace {

TEST(AboutContentTest, NameAndVersionFromInfoValuesOrFallbacks) {
    struct Case {
        const char* what;
        std::optional<std::string> name, shortVersion, build;
        const char* nameLine;
        const char* versionLine;
    };
    // Missing values fall back to "App" and "Unknown"; the last case shows the bundle name is used
    // as given even when a translation exists for the same text.
    const Case cases[] = {
        {"all values", "Veltora", "1.4", "212", "Veltora", "Version 1.4 (212)"},
        {"no values", std::nullopt, std::nullopt, std::nullopt, "App", "Version Unknown (Unknown)"},
        {"no build", "Veltora", "1.4", std::nullopt, "Veltora", "Version 1.4 (Unknown)"},
        {"name not translated", "General", "1", "2", "General", "Version 1 (2)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sys::BundleInfo bundle;
        // Registering a translation for "General" is what lets the last case prove that the name
        // is not looked up in the translation table.
        bundle.setLocalizedString("General", "Allgemein");
        bundle.setInfoValue(sys::BUNDLE_NAME_KEY, c.name);
        bundle.setInfoValue(sys::BUNDLE_SHORT_VERSION_KEY, c.shortVersion);
        bundle.setInfoValue(sys::BUNDLE_VERSION_KEY, c.build);
        AboutContent content = aboutContent(bundle);
        EXPECT_EQ(content.name, c.nameLine);
        EXPECT_EQ(content.versionLine, c.versionLine);
        EXPECT_EQ(content.title, "About");
    }
}

TEST(AboutContentTest, VersionPatternAndCreditsAreLocalisable) {
    sys::BundleInfo bundle;
    bundle.setInfoValue(sys::BUNDLE_SHORT_VERSION_KEY, "2.0");
    bundle.setInfoValue(sys::BUNDLE_VERSION_KEY, "7");
    // The two %@ markers are filled in order, so a translated pattern can put its own words around
    // the version and build values.
    bundle.setLocalizedString("Version %@ (%@)", "Versión %@ (compilación %@)");
    bundle.setLocalizedString("About", "Acerca de");
    bundle.setLocalizedString("Fonts are from the ", "Tipos de ");
    AboutContent content = aboutContent(bundle);
    EXPECT_EQ(content.versionLine, "Versión 2.0 (compilación 7)");
    EXPECT_EQ(content.title, "Acerca de");
    // Row 5 is the fonts row; rfind at 0 checks that it starts with the translated lead-in.
    EXPECT_EQ(content.credits[5].markdown.rfind("Tipos de *Debian", 0), 0u);
    // A version value holding the marker is not expanded again.
    bundle.setInfoValue(sys::BUNDLE_SHORT_VERSION_KEY, "%@");
    // The version value is inserted once, so a marker inside it stays as literal text instead of
    // taking the build value.
    EXPECT_EQ(aboutContent(bundle).versionLine, "Versión %@ (compilación 7)");
    // With fewer values than markers, the extra markers are left as written.
    EXPECT_EQ(formatPattern("%@ and %@", {"a"}), "a and %@");
}

// Every "](destination)" of a Markdown text.
std::vector<std::string> linkDestinations(const std::string& md) {
    std::vector<std::string> out;
    // Takes the text from just after "](" up to the first ')' after it, then resumes the search
    // two characters past the match.
    for (std::size_t at = md.find("]("); at != std::string::npos; at = md.find("](", at + 2)) {
        out.push_back(md.substr(at + 2, md.find(')', at) - at - 2));
    }
    return out;
}

TEST(AboutContentTest, CreditsRowsKeepTheirLayoutAndLinkOnlyToStatedHomepages) {
    sys::BundleInfo bundle;
    AboutContent content = aboutContent(bundle);
    ASSERT_EQ(content.credits.size(), 9u);
    const int spaces[] = {12, 0, 5, 0, 5, 0, 5, 0, 5};
    const char* leads[] = {"© ", "Based on [*Qt 6* by *The Qt Company*](", "used according to the **GNU LGPL version 3**",
                           "3D models are from the *Veltora bundle generator*", "*Night city, islands and sky* by *the Veltora authors*",
                           "Fonts are from the *Debian font packages*: ", "used according to the **SIL Open Font License**",
                           "Icons are from the *Veltora icon generator*", "*Skyline under a crescent moon* by *the Veltora authors*"};
    // The only allowed link targets are the Qt homepage and the homepage of each credited font
    // package.
    std::set<std::string> allowed{QT_HOMEPAGE};
    for (const FontCredit& font : fontCredits()) allowed.insert(font.homepage);
    for (std::size_t i = 0; i < 9; ++i) {
        SCOPED_TRACE(i);
        const std::string& md = content.credits[i].markdown;
        EXPECT_EQ(content.credits[i].spaceBelow, spaces[i]);
        EXPECT_EQ(md.rfind(leads[i], 0), 0u) << md;
        EXPECT_EQ(md.find("example"), std::string::npos) << "a stand-in address: " << md;
        for (const std::string& to : linkDestinations(md)) EXPECT_TRUE(allowed.count(to)) << "links to " << to;
    }
    // The generated content has nothing to link to: no link in those rows.
    for (std::size_t row : {3u, 4u, 7u, 8u}) EXPECT_TRUE(linkDestinations(content.credits[row].markdown).empty()) << row;
    EXPECT_EQ(linkDestinations(content.credits[1].markdown), std::vector<std::string>{QT_HOMEPAGE});
    // Each face linked to its package's homepage and named with its package.
    const std::string& fonts = content.credits[5].markdown;
    EXPECT_EQ(linkDestinations(fonts).size(), fontCredits().size());
    for (const FontCredit& font : fontCredits()) {
        // Each font appears as its linked italic face name followed by its package name, passed
        // through unbroken(), in parentheses.
        EXPECT_NE(fonts.find(std::string("[*") + font.face + "*](" + font.homepage + ") (" + unbroken(font.package) + ")"), std::string::npos)
            << font.package;
    }
    // The licence row names the faces outside the Open Font License with their own licences.
    EXPECT_EQ(content.credits[6].markdown,
              "used according to the **SIL Open Font License**, except *Beteckna GS* (**GNU GPL version 3**), "
              "*Misaki Gothic* (**its author's free licence**)");
    EXPECT_EQ(ABOUT_WINDOW_IDENTIFIER, "about");
    EXPECT_EQ(ABOUT_CONTENT_WIDTH, 340);
}

struct PackageRecord {
    bool installed = false;
    std::string homepage;
};
// What dpkg states of the packages, asked once; empty when there is no dpkg.
std::map<std::string, PackageRecord> packageRecords(const std::vector<std::string>& packages) {
    // dpkg-query prints one tab-separated line per known package: name, status and homepage;
    // errors go to /dev/null.
    std::string command = "dpkg-query -W -f '${Package}\\t${Status}\\t${Homepage}\\n'";
    for (const std::string& p : packages) command += " " + p;
    command += " 2>/dev/null";
    std::map<std::string, PackageRecord> records;
    // If the pipe cannot be opened or the command prints nothing, the map stays empty and the
    // caller treats that as having no dpkg.
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[1024];
        while (std::fgets(buffer, sizeof buffer, pipe)) {
            std::string line(buffer);
            if (!line.empty() && line.back() == '\n') line.pop_back();
            // Lines without two tabs are skipped, and a package counts as installed only when its
            // status column contains "ok installed".
            const std::size_t a = line.find('\t'), b = line.find('\t', a + 1);
            if (a == std::string::npos || b == std::string::npos) continue;
            records[line.substr(0, a)] = {line.substr(a + 1, b - a - 1).find("ok installed") != std::string::npos, line.substr(b + 1)};
        }
        ::pclose(pipe);
    }
    return records;
}

// The licence of "Files: *" in a machine-readable copyright file, or the first licence sentence
// of a free-form one.
std::string upstreamLicence(const std::string& package) {
    std::ifstream in("/usr/share/doc/" + package + "/copyright");
    std::string line, licence;
    bool upstream = false;
    while (std::getline(in, line)) {
        // Every Files: line resets the flag, so only License: lines inside the "Files: *" stanza
        // are returned.
        if (line.rfind("Files:", 0) == 0) upstream = line == "Files: *";
        // substr(9) drops the eight-letter "License:" tag and the space after it.
        if (upstream && line.rfind("License:", 0) == 0) return line.substr(9);
        // The free-form sentence only matters when no "Files: *" licence line returns earlier; the
        // first match sets OFL-1.1.
        if (licence.empty() && line.find("licensed under the SIL Open Font License") != std::string::npos) licence = "OFL-1.1";
    }
    return licence;
}

TEST(AboutContentTest, CreditsAreTrueToTheInstalledPackages) {
    std::vector<std::string> packages{"dpkg", "libqt6core6"};
    for (const FontCredit& font : fontCredits()) packages.push_back(font.package);
    const std::map<std::string, PackageRecord> records = packageRecords(packages);
    // dpkg is asked about itself, so its absence means the query returned nothing usable and the
    // test is skipped.
    if (!records.count("dpkg")) GTEST_SKIP() << "no dpkg to ask";
    for (const FontCredit& font : fontCredits()) {
        SCOPED_TRACE(font.package);
        auto it = records.find(font.package);
        // A credited font package that is not installed counts as a failure, and its other checks
        // are skipped.
        if (it == records.end() || !it->second.installed) {
            ADD_FAILURE() << "not installed (scripts/install-deps.sh installs it)";
            continue;
        }
        EXPECT_EQ(it->second.homepage, font.homepage);
        const std::string licence = upstreamLicence(font.package);
        switch (font.licence) {
            // Either short name for the Open Font License is accepted.
            case FontLicence::openFont: EXPECT_TRUE(licence == "OFL-1.1" || licence == "SIL-1.1") << licence; break;
            case FontLicence::gpl3: EXPECT_EQ(licence, "GPL-3"); break;
            case FontLicence::authorsOwn: EXPECT_EQ(licence, "Original"); break;
        }
    }
    if (auto qt = records.find("libqt6core6"); qt != records.end() && qt->second.installed) {
        EXPECT_EQ(qt->second.homepage, QT_HOMEPAGE);
        EXPECT_EQ(upstreamLicence("libqt6core6").rfind("LGPL-3", 0), 0u) << upstreamLicence("libqt6core6");
    }
}

TEST(AboutContentTest, IconComesFromTheBundleResourcesWhenPresent) {
    // The current resource root is saved so it can be restored after pointing the bundle resources
    // at an empty temporary folder.
    const std::filesystem::path previous = BundleResources::root();
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "settings_about_icon_test";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    BundleResources::setRoot(folder);
    // With no icon file present aboutIconPath returns an empty string; once the file exists it
    // returns a path ending in that name.
    EXPECT_EQ(aboutIconPath(), "");
    std::ofstream(folder / "AboutIcon.png") << "png";
    EXPECT_EQ(std::filesystem::path(aboutIconPath()).filename(), "AboutIcon.png");
    BundleResources::setRoot(previous);
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace app
