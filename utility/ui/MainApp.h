#pragma once
// Talvoset's start-up and end: the resource and data folders, the title, the framework's
// registry key, the embedded font and the fonts made from it, the language, and the frame
// with its form.
#include <QFont>

#include <memory>
#include <string>

#include "utility/form/UtilityLanguage.h"

namespace talvo {

class CMainFrm;
class CQtDispatcher;

class CMainApp {
public:
    static constexpr const char* kTitle = "Talvoset";
    static constexpr const char* kRegistryKey = "Velkoran Electronics";
    // Face name and file name of the embedded font.
    static constexpr const char* kFontDescriptor = "나눔고딕코딩|f_ngc.tmp";

    // The resource folder holds "language/utility": by default beside the program in a build
    // tree, "<prefix>/share/talvo" when installed.
    explicit CMainApp(std::string resourceFolder = std::string());
    ~CMainApp();

    // Needs the QApplication. Creates and shows the frame; false when the start failed.
    bool InitInstance();

    const std::string& ResourceFolder() const { return m_resourceFolder; }
    const std::string& DataFolder() const { return m_dataFolder; }
    const QFont& NormalFont() const { return m_normalFont; }
    const QFont& BoldFont() const { return m_boldFont; }
    CMainFrm* Frame() const { return m_frame.get(); }

private:
    std::string m_resourceFolder;
    std::string m_dataFolder;
    QFont m_normalFont;
    QFont m_boldFont;
    CUtilityLanguageStore m_languageStore;
    std::unique_ptr<CQtDispatcher> m_dispatcher;
    std::unique_ptr<CMainFrm> m_frame;
};

} // namespace talvo
