/*
 * Brings the utility up in a fixed order: folders, application names and icon, fonts, language,
 * then the dispatcher and the frame with its form. The destructor takes them down in reverse.
 */
#include "utility/ui/MainApp.h"

#include <QApplication>
#include <QIcon>

#include <optional>

#include "common/StartupUtils.h"
#include "common/qt/QtDispatcher.h"
#include "common/qt/UiFonts.h"
#include "utility/ui/firmware/TabPageUPDATE.h"
#include "utility/form/UtilityFolders.h"
#include "utility/ui/MainForm.h"
#include "utility/ui/MainFrm.h"

namespace talvo {

CMainApp::CMainApp(std::string resourceFolder) : m_resourceFolder(std::move(resourceFolder)) {}

CMainApp::~CMainApp() {
    // The form closes its links before the dispatcher they report to goes.
    m_frame.reset();
    m_dispatcher.reset();
    qt::UninstallFonts();
}

bool CMainApp::InitInstance() {
    const UtilityFolders folders = FindUtilityFolders(GetExeFolder(), GetDataFolder("talvoset"));
    m_dataFolder = folders.data;
    if (m_resourceFolder.empty()) m_resourceFolder = folders.resources;
    // "temp/" is appended with no separator, so the data folder is taken to end in one.
    CreateDirectoryPath(m_dataFolder + "temp/");
    QApplication::setApplicationDisplayName(QString::fromLatin1(kTitle));
    QApplication::setApplicationName(QString::fromLatin1(kTitle));
    QApplication::setOrganizationName(QString::fromLatin1(kRegistryKey));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/talvo/utility/talvoset.png")));

    qt::InstallFonts();
    qt::FontDescriptor font;
    qt::ParseFontDescriptor(QString::fromUtf8(kFontDescriptor), font);
    m_normalFont = qt::CreateUiFont(false, font.face);
    m_boldFont = qt::CreateUiFont(true, font.face);
    QApplication::setFont(m_normalFont);

    UseUtilityLanguage(&m_languageStore, m_resourceFolder);

    // The frame keeps a reference to the dispatcher, so the dispatcher must exist first.
    m_dispatcher = std::make_unique<CQtDispatcher>();
    m_frame = std::make_unique<CMainFrm>(*m_dispatcher);
    // The firmware page learns the data folder before the form is created and may connect.
    m_frame->FirmwarePage()->Logic().SetDataFolder(m_dataFolder);
    std::string address;
    std::optional<std::string> ip;
    // Only a "ip=" switch that GetSwitch reports as found sets an address. Without it, Create gets
    // no address and does not connect by itself.
    if (GetSwitch("ip=", &address) > 0) ip = address;
    m_frame->Form()->Create(ip);
    m_frame->show();
    return true;
}

} // namespace talvo
