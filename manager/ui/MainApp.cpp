/*
 * Starts and owns the running manager. Start creates the data folder and claims the
 * single-instance slot, then installs the fonts. It then starts CManagerCore, passing itself in,
 * and builds the frame and the site views. Connecting to the shared server and opening the project
 * are queued until the event loop runs. It also serves the frame, reporting frame state and
 * running commands. Its ClearView, RebuildView and ShutDownAll go to the tab-host view while one
 * is set, otherwise to the plain site-link table. ExitProgram acts once, whether reached from
 * aboutToQuit or the destructor.
 */
#include "manager/ui/MainApp.h"

#include <pwd.h>
#include <unistd.h>

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QDockWidget>
#include <QPointer>
#include <QFileInfo>
#include <QMessageBox>
#include <QStatusBar>
#include <QTimer>
#include <QUrl>

#include "common/LanguageText.h"
#include "common/StartupUtils.h"
#include "common/qt/FileChooser.h"
#include "common/qt/QtTranslations.h"
#include "common/qt/UiFonts.h"
#include "manager/app/SiteLinkTable.h"
#include "manager/frame/AutoStart.h"
#include "manager/frame/FileChoice.h"
#include "manager/frame/SetupUtility.h"
#include "manager/frame/ShellRules.h"
#include "manager/model/ProjectPaths.h"
#include "manager/ui/AlertDesk.h"
#include "manager/ui/AlertDialogs.h"
#include "manager/ui/grid/ErrorPane.h"
#include "manager/ui/grid/LogPane.h"
#include "manager/ui/grid/TabHost.h"
#include "manager/ui/grid/WindowPopup.h"
#include "manager/ui/OptionsDlg.h"
#include "manager/ui/PropertyDialogs.h"
#include "manager/ui/SingleInstance.h"

namespace talvo::ui {

namespace {

std::string ExeName() {
    QString name = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
    // The name falls back to "talvomon" when the executable path has no base name.
    return name.isEmpty() ? std::string("talvomon") : name.toStdString();
}

std::string UserName() {
    // getpwuid returns null when the uid has no entry; the numeric uid is then used as the name.
    if (const passwd* pw = getpwuid(getuid())) return pw->pw_name;
    return std::to_string(getuid());
}


// The tab host as the view of the project's sites.
class CTabHostView : public ISiteView {
public:
    // The QPointer becomes null once the tab host is deleted; every call then does nothing, and
    // ShutDownAll returns 0.
    explicit CTabHostView(CTabHost* host) : m_host(host) {}
    void ClearView() override {
        if (m_host) m_host->ClearView();
    }
    void RebuildView() override {
        if (m_host) m_host->RebuildView();
    }
    int ShutDownAll() override { return m_host ? m_host->ShutDownAll() : 0; }

private:
    QPointer<CTabHost> m_host;
};

// What OK of the options dialog sets in motion in the running manager.
class COptionsEffects : public dialogs::IOptionsEffects {
public:
    // Holds a reference to the core and lives only as long as one showOptions call.
    explicit COptionsEffects(CManagerCore& core) : m_core(core) {}
    void SettingsChanged() override { m_core.ApplySettings(); }
    void RestartEventLog(const std::string& folder) override { m_core.RestartEventLog(folder); }
    void SetAutoStart(bool on) override {
        frame::SetAutoStart(on, QCoreApplication::applicationFilePath().toStdString());
    }
    bool SaveSettings() override { return m_core.SaveSettings(); }

private:
    CManagerCore& m_core;
};

}  // namespace

CMainApp::CMainApp(AppOptions options) : m_options(std::move(options)) {}

CMainApp::~CMainApp() {
    // ExitProgram does nothing if aboutToQuit already ran it.
    ExitProgram();
    if (m_core) {
        // The recorder holds plain pointers to the error pane and the popup; they are cleared
        // before the frame and m_popup, which destroy those objects, are released.
        m_core->Recorder().SetErrorPane(nullptr);
        m_core->Recorder().SetPopup(nullptr);
    }
    m_siteView = nullptr;
    m_alertDesk.reset();
    m_plainRows.reset();
    m_frame.reset();
    m_core.reset();
    // Fonts are uninstalled last, after every widget using them is gone.
    qt::UninstallFonts();
}

bool CMainApp::Start(int& exitCode) {
    exitCode = 0;
    // 1. The data folder and its temporary folder.
    const std::string exeName = m_options.exeName.empty() ? ExeName() : m_options.exeName;
    std::string dataFolder = m_options.dataFolder.empty() ? GetDataFolder(exeName) : m_options.dataFolder;
    // The trailing slash lets "temp/" be appended directly, so "/data" becomes "/data/temp/".
    if (!dataFolder.empty() && dataFolder.back() != '/') dataFolder += '/';
    // An empty folder, or one that cannot be created, ends start-up with exit code 1.
    if (dataFolder.empty() || !CreateDirectoryPath(dataFolder + "temp/")) {
        exitCode = 1;
        return false;
    }
    // 2. One manager per user: a second start brings the first forward and ends quietly.
    m_instance = std::make_unique<CSingleInstance>(
        QString::fromStdString(frame::InstanceServerName(exeName, UserName())));
    // When another instance holds the slot, Start returns false with exitCode still 0.
    if (!m_instance->claim()) return false;

    // 5. The embedded font and the user-interface fonts made from its face.
    qt::InstallFonts();
    const QString face = qt::EmbeddedFontDescriptor().face;
    // A regular and a bold user-interface font are made from the embedded face.
    m_uiFont = qt::CreateUiFont(false, face);
    m_uiBoldFont = qt::CreateUiFont(true, face);
    QFont appFont = QApplication::font();
    appFont.setFamily(qt::UiFontFamily(face));
    QApplication::setFont(appFont);

    // 7. Settings, language, event log and the start event.
    ManagerCoreOptions coreOptions;
    coreOptions.dataFolder = dataFolder;
    coreOptions.exeName = exeName;
    coreOptions.logFolder = m_options.logFolder;
    coreOptions.pollInterval = m_options.pollInterval;
    m_core = std::make_unique<CManagerCore>(m_dispatcher, coreOptions, *this);
    // The hook runs on the settings the core loads: a language given on the command line replaces
    // the stored one, then adjustSettings may change anything.
    if (!m_core->Start([this](ManagerSettings& settings) {
            if (!m_options.language.empty()) settings.language = m_options.language;
            if (m_options.adjustSettings) m_options.adjustSettings(settings);
        })) {
        exitCode = 1;
        return false;
    }
    // Qt's own texts (standard buttons, file dialogs) in the language the window speaks.
    if (!qt::InstallQtTranslations(GetLanguageName()))
        Trace("talvomon: Qt has no translation for %s; its own texts stay English\n", GetLanguageName().c_str());
    // The plain site-link table serves as the view whenever no site view is set.
    m_plainRows = std::make_unique<CSiteLinkTable>(m_dispatcher, m_core->Recorder(), m_core->ErrorWatch());

    // 9. The main frame with its menus, panes and tray icon.
    m_frame = std::make_unique<CMainFrm>();
    m_frame->setBackend(this);
    connect(m_instance.get(), &CSingleInstance::showRequested, m_frame.get(), [this] {
        // A request from a second start shows the window when it is hidden or minimised, then
        // raises it.
        if (!m_frame->isVisible() || m_frame->isMinimized()) m_frame->toggleWindow();
        m_frame->raise();
        m_frame->activateWindow();
    });
    // Quitting is queued, so the handler that emitted exitRequested returns before the loop ends.
    connect(m_frame.get(), &CMainFrm::exitRequested, this, [] { QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection); });
    // aboutToQuit runs ExitProgram while the widgets still exist.
    connect(qApp, &QCoreApplication::aboutToQuit, this, [this] { ExitProgram(); });
    buildSiteViews();

    // 10. Started by the logon entry with both start-up switches on: only the tray icon.
    const ManagerSettings& s = m_core->Data().settings;
    // Whether to start hidden depends on the /startup switch being above 0, both start-up settings
    // and whether the tray icon is shown.
    const bool hidden = frame::StartHidden(GetSwitch("/startup") > 0, s.appStartup, s.trayStartup, m_frame->trayShown());
    m_frame->restorePlacement();
    if (!hidden) m_frame->show();
    Trace("talvomon: window %s\n", hidden ? "in the tray" : "shown");

    // 11. The logon entry follows APP_STARTUP.
    frame::SetAutoStart(s.appStartup, QCoreApplication::applicationFilePath().toStdString());

    // 13. Once the loop runs: the shared server, then the last project.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // If the program already exited before the loop reached this call, nothing is opened.
            if (m_exited) return;
            m_core->ConnectAndOpen(m_options.projectPath);
            m_opened = true;
            emit projectOpened();
            // Reported once the view of the opened project has been drawn.
            QTimer::singleShot(0, this, [this] {
                const CSiteModel& model = m_core->Data().model;
                // Sites are added up over every model and every group.
                int sites = 0;
                for (int m = 0; m < model.GetModelCount(); ++m)
                    for (int g = 0; g < model.GetGroupCount(m); ++g) sites += model.GetSiteCount(m, g);
                Trace("talvomon: project shown, %d sites\n", sites);
            });
        },
        Qt::QueuedConnection);
    return true;
}

void CMainApp::buildSiteViews() {
    // The panes are made without a parent; setWidget places each in its dock, which then owns it.
    m_errorPane = new CErrorPane(m_core->Data().model);
    m_errorPane->setFont(m_uiFont);
    m_logPane = new CLogPane();
    m_logPane->setFont(m_uiFont);
    m_frame->errorDock()->setWidget(m_errorPane);
    m_frame->logDock()->setWidget(m_logPane);
    connect(m_logPane, &CLogPane::titleChanged, m_frame->logDock(), &QDockWidget::setWindowTitle);
    m_core->Recorder().SetErrorPane(m_errorPane);
    m_popup = std::make_unique<CWindowPopup>(m_frame.get());
    // Brought up from the tray, the window comes back maximised when it was.
    connect(m_frame.get(), &CMainFrm::maximizedChanged, this,
            [popup = m_popup.get()](bool maximized) { popup->SetWasMaximized(maximized); });
    m_core->Recorder().SetPopup(m_popup.get());

    m_gridTexts = grid::LoadGridTexts();
    m_alertDialogs = std::make_unique<CAlertDialogs>(m_frame.get());
    TabHostContext context{
        GridServices{m_dispatcher, m_core->Recorder(), m_core->ErrorWatch(), m_gridTexts, &m_core->Alerts()},
        m_core->Data(),
        [this] { return m_core->Project().SaveProject(); },
        nullptr,
        [](const std::string& address) { return frame::LaunchSetupUtility(address, GetExeFolder()); },
        &m_core->Alerts(),
        m_alertDialogs.get()};
    m_tabHost = new CTabHost(context, m_errorPane, m_logPane);
    m_tabHost->setObjectName(QStringLiteral("TabHost"));
    m_tabHost->setFont(m_uiFont);
    connect(m_tabHost, &CTabHost::statusMessage, m_frame.get(), &CMainFrm::showStatusMessage);
    m_frame->setCentralView(m_tabHost);
    m_propertyDialogs = std::make_unique<CPropertyDialogs>(m_core->Data().model, m_frame.get());
    m_tabHost->SetDialogs(m_propertyDialogs.get());
    m_tabView = std::make_unique<CTabHostView>(m_tabHost);
    // From here on, the view calls go to the tab host instead of the plain rows.
    m_siteView = m_tabView.get();
    m_frame->setCommandHandler(frame::kCmdNewTab, [this] { m_tabHost->NewTab(); });
    m_errorPane->SetAlerts(&m_core->Alerts(), m_alertDialogs.get());
    // The alert desk comes last, because it needs the frame, the tab host and the error pane.
    m_alertDesk = std::make_unique<CAlertDesk>(m_core->Alerts(), m_frame.get(), m_tabHost, m_errorPane);
}

// Setting a null view sends the view calls back to the plain rows.
void CMainApp::setSiteView(ISiteView* view) { m_siteView = view; }

void CMainApp::FillFrameState(frame::FrameState& state) const {
    if (!m_core) return;
    state.projectOpen = !m_core->Data().openFile.openPath.empty();
    state.connected = m_core->IsSharedConnected();
}

bool CMainApp::RunCommand(int id) {
    // Ids this switch does not list return false, as does any id before the core exists.
    if (!m_core) return false;
    switch (id) {
        case frame::kCmdFileClose:
            m_core->Project().CloseProject();
            return true;
        case frame::kCmdFileNew:
        case frame::kCmdFileOpen:
        case frame::kCmdFileSaveAs:
            chooseLocalFile(id);
            return true;
        case frame::kCmdLogOpenPath:
            openLogFolder();
            return true;
        case frame::kCmdAppOptions:
            showOptions();
            return true;
        case frame::kCmdInetSetting:
        case frame::kCmdInetNew:
        case frame::kCmdInetOpen:
        case frame::kCmdInetSaveAs:
        case frame::kCmdInetDelete:
            runInetCommand(id);
            return true;
        default:
            return false;
    }
}

void CMainApp::chooseLocalFile(int id) {
    QStringList filters;
    // The IDS_FILTER text holds descriptions and ';'-separated patterns before its last break and
    // the default extension after it. Example: "Projects" with "*.a;*.b" becomes "Projects (*.a
    // *.b)"; a description already containing '(' is kept as it stands.
    for (const auto& f : frame::ParseFileFilters(TextBeforeLastBreak("IDS_FILTER"))) {
        QString description = QString::fromStdString(f.description);
        QString patterns = QString::fromStdString(f.patterns).replace(QLatin1Char(';'), QLatin1Char(' '));
        filters << (description.contains(QLatin1Char('(')) ? description : description + " (" + patterns + ")");
    }
    // ";;" separates filters in a Qt filter string.
    const QString filter = filters.join(QStringLiteral(";;"));
    const std::string extension = TextAfterLastBreak("IDS_FILTER");
    const bool opening = id == frame::kCmdFileOpen;
    // The dialog starts in the open project's folder, a save dialog with its name.
    const CData& data = m_core->Data();
    const frame::DialogStart start = frame::LocalDialogStart(
        data.openFile.openPath, IsSharedProjectPath(data.openFile.openPath), data.settings.openFile,
        IsSharedProjectPath(data.settings.openFile), QDir::homePath().toStdString(), !opening);
    qt::FileChoice choice;
    choice.filter = filter;
    choice.save = !opening;
    choice.folder = QString::fromStdString(start.folder);
    choice.name = QString::fromStdString(start.name);
    const QString path = qt::ChooseFile(m_frame.get(), choice);
    // An empty path means the chooser was cancelled.
    if (path.isEmpty()) return;
    std::string target = path.toStdString();
    int result = 0;
    if (opening) {
        result = m_core->Project().OpenProject(target);
    } else {
        // From here the target may differ from the chosen path.
        target = frame::WithDefaultExtension(target, extension);
        // The dialog asked about the name as chosen; the extension may have made another one.
        if (frame::AskBeforeReplacing(path.toStdString(), target, QFileInfo::exists(QString::fromStdString(target)))) {
            const std::string text = FormatText("IDS_MSG_FILE_REPLACE", target);
            QMessageBox box(QMessageBox::Warning, QString::fromStdString(TextAfterLastBreakOf(text)),
                            QString::fromStdString(TextBeforeLastBreakOf(text)), QMessageBox::Yes | QMessageBox::No,
                            m_frame.get());
            box.setObjectName(QStringLiteral("IDS_MSG_FILE_REPLACE"));
            box.setDefaultButton(QMessageBox::No);
            // The replace box runs modally; any answer other than Yes abandons the command.
            if (box.exec() != QMessageBox::Yes) return;
        }
        // New and Save As both write to the target, New through NewProject.
        result = id == frame::kCmdFileNew ? m_core->Project().NewProject(target) : m_core->Project().SaveProject(target);
    }
    // An empty key means success; otherwise the key, chosen from the mode and the result, is
    // formatted with the target path.
    const std::string failure = frame::LocalFileFailureKey(opening, result);
    if (failure.empty()) return;
    const std::string text = FormatText(failure, target);
    QMessageBox box(QMessageBox::Critical, QString::fromStdString(TextAfterLastBreakOf(text)),
                    QString::fromStdString(TextBeforeLastBreakOf(text)), QMessageBox::Ok, m_frame.get());
    box.setObjectName(QString::fromStdString(failure));
    box.exec();
}

void CMainApp::openLogFolder() {
    // The core decides which folder; the callback opens it in the desktop's file manager.
    m_core->Log().OpenLogFolder([](const std::string& folder) {
        QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(folder)));
    });
}

void CMainApp::showOptions() {
    COptionsEffects effects(*m_core);
    CDlgOptions dialog(m_core->Data().settings, effects, m_frame.get());
    // The dialog runs modally and makes its effects through COptionsEffects on the core.
    dialog.exec();
}

void CMainApp::ExitProgram() {
    if (m_exited) return;
    // The flag also stops the queued project open from running after exit.
    m_exited = true;
    // The core is told to exit only if it was started.
    if (m_core && m_core->Started()) m_core->Exit();
}

void CMainApp::ClearView() {
    if (m_siteView)
        m_siteView->ClearView();
    else if (m_plainRows)
        m_plainRows->Clear();
}

void CMainApp::RebuildView() {
    if (m_siteView)
        m_siteView->RebuildView();
    else if (m_plainRows && m_core)
        m_plainRows->Build(m_core->Data().model);
}

int CMainApp::ShutDownAll() {
    if (m_siteView) return m_siteView->ShutDownAll();
    return m_plainRows ? m_plainRows->ShutDownAll() : 0;
}

void CMainApp::ShowOpenPath(const std::string& path) {
    if (!m_frame) return;
    // A path counts as shared when it is absolute and the open file has a temporary copy.
    const bool shared = m_core && !path.empty() && path.front() == '/' && !m_core->Data().openFile.tempCopyPath.empty();
    m_frame->showOpenPath(path, shared);
    // Opened or closed: the empty grid area says what to do next.
    if (m_tabHost) QMetaObject::invokeMethod(m_tabHost, &CTabHost::UpdateHint, Qt::QueuedConnection);
}

void CMainApp::ShowErrorBox(const std::string& textKey) {
    // Caption and message are loaded from the key's text, split at its last break.
    QMessageBox box(QMessageBox::Critical, QString::fromStdString(TextAfterLastBreak(textKey)),
                    QString::fromStdString(TextBeforeLastBreak(textKey)), QMessageBox::Ok, m_frame.get());
    box.setObjectName(QString::fromStdString(textKey));
    box.exec();
}

void CMainApp::UnreadableProjectKept(const std::string& path, const std::string& keptPath) {
    if (!m_frame) return;
    // The status bar shows the unreadable path and the path where the file was kept.
    m_frame->showStatusMessage(QString::fromStdString(path + " -> " + keptPath));
}

void CMainApp::OnSitesWithoutLink(const std::string& text) {
    // The caption comes from the key's text; the message is the given text as it stands.
    QMessageBox box(QMessageBox::Warning, QString::fromStdString(TextAfterLastBreak("IDS_MSG_SITES_NOT_MONITORED")),
                    QString::fromStdString(text), QMessageBox::Ok, m_frame.get());
    box.setObjectName(QStringLiteral("IDS_MSG_SITES_NOT_MONITORED"));
    box.exec();
}

void CMainApp::OnLogError(const std::string& message) {
    // Without a frame the message is dropped.
    if (m_frame) m_frame->showStatusMessage(QString::fromStdString(message));
}

}  // namespace talvo::ui
