#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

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
    const Case cases[] = {
        {"all values", "Veltora", "1.4", "212", "Veltora", "Version 1.4 (212)"},
        {"no values", std::nullopt, std::nullopt, std::nullopt, "App", "Version Unknown (Unknown)"},
        {"no build", "Veltora", "1.4", std::nullopt, "Veltora", "Version 1.4 (Unknown)"},
        {"name not translated", "General", "1", "2", "General", "Version 1 (2)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sys::BundleInfo bundle;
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
    bundle.setLocalizedString("Version %@ (%@)", "Versión %@ (compilación %@)");
    bundle.setLocalizedString("About", "Acerca de");
    bundle.setLocalizedString("Fonts are from the ", "Tipos de ");
    AboutContent content = aboutContent(bundle);
    EXPECT_EQ(content.versionLine, "Versión 2.0 (compilación 7)");
    EXPECT_EQ(content.title, "Acerca de");
    EXPECT_EQ(content.credits[5].markdown.rfind("Tipos de [", 0), 0u);
    // A version value holding the marker is not expanded again.
    bundle.setInfoValue(sys::BUNDLE_SHORT_VERSION_KEY, "%@");
    EXPECT_EQ(aboutContent(bundle).versionLine, "Versión %@ (compilación 7)");
    EXPECT_EQ(formatPattern("%@ and %@", {"a"}), "a and %@");
}

TEST(AboutContentTest, CreditsRowsWithMarkdownLinksAndSpacing) {
    sys::BundleInfo bundle;
    AboutContent content = aboutContent(bundle);
    ASSERT_EQ(content.credits.size(), 9u);
    const int spaces[] = {12, 0, 5, 0, 5, 0, 5, 0, 5};
    const char* leads[] = {nullptr, "Based on [", nullptr, "3D models are from the [", nullptr,
                           "Fonts are from the [", nullptr, "Icons are from the [", nullptr};
    for (std::size_t i = 0; i < 9; ++i) {
        SCOPED_TRACE(i);
        const std::string& md = content.credits[i].markdown;
        EXPECT_EQ(content.credits[i].spaceBelow, spaces[i]);
        if (leads[i]) {
            EXPECT_EQ(md.rfind(leads[i], 0), 0u) << md;
            EXPECT_NE(md.find("](https://"), std::string::npos) << md;
            EXPECT_EQ(md.back(), ')');
            EXPECT_NE(md.find("[*"), std::string::npos) << "the link names in italics: " << md;
        }
    }
    EXPECT_EQ(content.credits[2].markdown, "used according to the **MIT license**");
    EXPECT_EQ(content.credits[6].markdown, "used according to the **SIL Open Font License**");
    for (std::size_t row : {4u, 8u}) {
        const std::string& md = content.credits[row].markdown;
        EXPECT_EQ(md.front(), '*');
        EXPECT_NE(md.find("* by *"), std::string::npos) << md;
    }
    EXPECT_EQ(ABOUT_WINDOW_IDENTIFIER, "about");
    EXPECT_EQ(ABOUT_CONTENT_WIDTH, 340);
}

TEST(AboutContentTest, IconComesFromTheBundleResourcesWhenPresent) {
    const std::filesystem::path previous = BundleResources::root();
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "settings_about_icon_test";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    BundleResources::setRoot(folder);
    EXPECT_EQ(aboutIconPath(), "");
    std::ofstream(folder / "AboutIcon.png") << "png";
    EXPECT_EQ(std::filesystem::path(aboutIconPath()).filename(), "AboutIcon.png");
    BundleResources::setRoot(previous);
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace app
