// Writes the grid and pane pictures in both languages: talvo-grid-shots FOLDER
#include <QApplication>
#include <QString>
#include <cstdio>
#include <filesystem>

#include "common/LanguageText.h"
#include "manager/ui/grid/shots/GridShots.h"

// Without a chosen Qt platform the program renders offscreen, so no display is needed. Each
// language gets a full run of WriteGridShots with a suffix such as -korean.png. The exit code is 1
// when neither run wrote a file.
int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const std::string folder = argc > 1 ? argv[1] : "shots";
    std::filesystem::create_directories(folder);
    talvo::LanguageSource source;
    talvo::SetLanguageSource(source);
    int files = 0;
    for (const char* language : {"Korean", "English"}) {
        talvo::SetLanguage(language);
        for (const std::string& file : talvo::ui::WriteGridShots(folder, "-" + QString::fromLatin1(language).toLower().toStdString() + ".png")) {
            std::printf("%s\n", file.c_str());
            ++files;
        }
    }
    return files > 0 ? 0 : 1;
}
