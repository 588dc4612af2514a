// The faces of the build tree's bundle: every entry of the clock's font picker resolves to a face
// file of its own that the toolkit loads as a family no other entry has, so no two choices show
// the same (or the fallback) face.
#include <gtest/gtest.h>

#include <QFontDatabase>
#include <QGuiApplication>

#include <filesystem>
#include <map>
#include <string>

#include "Veltora_3D/settings/SettingRows.h"
#include "Veltora_3D/shell/ClockStyleManager.h"

namespace {

TEST(ClockFontFiles, EachFontChoiceHasItsOwnFaceInTheBundle) {
    int argc = 1;
    char name[] = "clock_font_files_tests";
    char* argv[] = {name, nullptr};
    QGuiApplication application(argc, argv);
    const std::filesystem::path bundle = VELTORA_BUNDLE_DIR;
    const app::RowSpec& row = app::rowSpec(app::RowId::clockFont);
    ASSERT_FALSE(row.choices.empty());
    std::map<std::string, std::string> fileOf, choiceOfFamily;
    for (const app::Choice& choice : row.choices) {
        SCOPED_TRACE(choice.label);
        ASSERT_TRUE(std::holds_alternative<std::string>(choice.tag));
        const std::optional<std::string> file = app::clockFontFile(std::get<std::string>(choice.tag));
        ASSERT_TRUE(file) << "no face for the stored name";
        const std::filesystem::path path = bundle / *file;
        ASSERT_TRUE(std::filesystem::is_regular_file(path)) << path << " is missing from the bundle";
        EXPECT_GT(std::filesystem::file_size(path), 1000u) << path;
        for (const auto& [other, otherFile] : fileOf) EXPECT_NE(*file, otherFile) << "shared with " << other;
        fileOf[choice.label] = *file;

        const int id = QFontDatabase::addApplicationFont(QString::fromStdString(path.string()));
        ASSERT_GE(id, 0) << path << " is not a face the toolkit can load";
        const QStringList families = QFontDatabase::applicationFontFamilies(id);
        ASSERT_FALSE(families.isEmpty()) << path;
        const std::string family = families.first().toStdString();
        EXPECT_EQ(choiceOfFamily.count(family), 0u) << family << " also shows " << choiceOfFamily[family];
        choiceOfFamily[family] = choice.label;
    }
}

}  // namespace
