#include "manager/ui/shots/ManagerShots.h"

#include <QApplication>
#include <QDockWidget>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPainter>
#include <QSystemTrayIcon>
#include <QToolTip>
#include <QHBoxLayout>

#include "common/LanguageText.h"
#include "manager/frame/AppLook.h"
#include "manager/frame/FrameCommands.h"
#include "manager/grid/GridCommands.h"
#include "manager/link/KeldraProtocol.h"
#include "manager/link/SiteCommands.h"
#include "manager/model/ModelRecords.h"
#include "manager/model/SiteKey.h"
#include "manager/ui/AboutDlg.h"
#include "manager/ui/AlertDialogs.h"
#include "manager/ui/InetFilesDlg.h"
#include "manager/ui/InetMessageBox.h"
#include "manager/ui/InetSettingDlg.h"
#include "manager/ui/MainApp.h"
#include "manager/ui/OptionsDlg.h"
#include "manager/ui/PropertiesDlg.h"
#include "manager/ui/TrayCtrl.h"
#include "manager/model/SiteKey.h"
#include "manager/ui/grid/ErrorPane.h"
#include "manager/ui/grid/LogPane.h"
#include "manager/ui/grid/StatusGridView.h"
#include "manager/ui/grid/TabHost.h"

namespace talvo::ui {

namespace {

// The window's default size.
const QSize kMainSize(1280, 800);

// The manager as it starts, in the current language, without a project.
std::unique_ptr<CMainApp> StartManager(const std::string& dataFolder) {
    frame::CFrameProfile::StoreLook(frame::kDefaultLook);  // each picture starts from the default look
    AppOptions options;
    options.dataFolder = dataFolder;
    options.language = GetLanguageName();
    // The project of an earlier picture is not reopened.
    options.adjustSettings = [](ManagerSettings& settings) { settings.openFile.clear(); };
    auto app = std::make_unique<CMainApp>(options);
    int exitCode = 0;
    if (!app->Start(exitCode)) return nullptr;
    app->frame()->resize(kMainSize);
    app->frame()->show();
    // The start-up's own open step runs first, so it does not replace what a picture opens.
    for (int turn = 0; turn < 100 && !app->opened(); ++turn) QApplication::processEvents(QEventLoop::AllEvents, 20);
    return app;
}

qt::ShotResult MainWindow(const std::string& dataFolder) {
    auto app = StartManager(dataFolder);
    if (!app) return {};
    QWidget* target = app->frame();
    return {std::move(app), target, kMainSize};
}

// A new project without tabs: the grid area says how to add the first one.
qt::ShotResult MainWindowEmptyProject(const std::string& dataFolder) {
    auto app = StartManager(dataFolder);
    if (!app) return {};
    if (!app->core()->Project().NewProject(dataFolder + "shots-new.xml")) return {};
    QWidget* target = app->frame();
    return {std::move(app), target, kMainSize};
}

// The main window with one of its menus open: the picture is the window with the menu drawn
// where it drops down.
qt::ShotResult OpenMenu(const std::string& dataFolder, int menuIndex, int subMenuIndex = -1) {
    auto app = StartManager(dataFolder);
    if (!app) return {};
    CMainFrm* frame = app->frame();
    QMenu* menu = frame->topMenus().value(menuIndex);
    if (!menu) return {};
    frame->menuBar()->setActiveAction(menu->menuAction());
    qt::SettleWidgets();
    if (subMenuIndex >= 0) {
        QMenu* sub = menu->actions().value(subMenuIndex)->menu();
        if (sub) {
            menu->setActiveAction(sub->menuAction());
            qt::SettleWidgets();
            frame->updateMenu(sub);
            sub->popup(menu->mapToGlobal(menu->actionGeometry(sub->menuAction()).topRight()));
        }
    }
    qt::SettleWidgets();
    // Offscreen windows do not stack: paint the open menus onto a picture of the frame.
    auto* canvas = new QLabel;
    QPixmap picture = frame->grab();
    {
        QPainter painter(&picture);
        for (QMenu* open : {menu, menu->activeAction() ? menu->activeAction()->menu() : nullptr}) {
            if (!open || !open->isVisible()) continue;
            painter.drawPixmap(frame->mapFromGlobal(open->pos()), open->grab());
        }
    }
    canvas->setPixmap(picture);
    canvas->resize(picture.size() / picture.devicePixelRatio());
    frame->menuBar()->setActiveAction(nullptr);
    menu->hide();
    struct Holder : QObject {
        std::unique_ptr<CMainApp> app;
        std::unique_ptr<QLabel> canvas;
    };
    auto holder = std::make_unique<Holder>();
    holder->app = std::move(app);
    holder->canvas.reset(canvas);
    return {std::move(holder), canvas, {}};
}

// The main window with a small project open in a look (0: the default); its sites point at
// loopback ports where no controller answers, so the grid and the error pane show them as not
// reached. The first site is chosen, so the log pane shows its title and notes.
qt::ShotResult MainWindowWithProject(const std::string& dataFolder, int look = 0) {
    auto app = StartManager(dataFolder);
    if (!app) return {};
    if (look) app->frame()->setLook(look);
    CSiteModel& model = app->core()->Data().model;
    const std::string project = dataFolder + "shots-campus.xml";
    if (!app->core()->Project().NewProject(project)) return {};
    const char* floors[][3] = {{"101", "102", "103"}, {"201", "202", "203"}};
    model.AddModel("Hanbit Hall");
    model.AddModel("Saebyeol Hall");
    for (int m = 0; m < 2; ++m)
        for (int g = 0; g < 2; ++g) {
            model.AddGroup(m, std::to_string(g + 1) + "F");
            for (int s = 0; s < 3; ++s)
                model.AddSite(m, g, std::string(floors[g][s]) + (m ? " Seminar" : " Lecture"),
                              "127.0.0.1:" + std::to_string(9 + m * 10 + g * 3 + s), "",
                              "Projector replaced 2024\\r\\nManual: https://support.example/keldra");
        }
    app->core()->Project().SaveProject();
    app->core()->Project().OpenProject(project);
    if (CTabHost* host = app->tabHost(); host && host->ViewCount() > 0) {
        host->View(0)->SelectKey(MakeSiteKey(0, 0, 0));
        app->logPane()->Tabs()->setCurrentIndex(1);
    }
    QWidget* target = app->frame();
    return {std::move(app), target, kMainSize};
}

// The main window with its project after System Power Off went to the first hall: the status
// bar says where it went and which rooms were not connected. One room
// has a name the campus's name server does not know, and the error pane says so.
qt::ShotResult MainWindowAfterCommand(const std::string& dataFolder) {
    qt::ShotResult shot = MainWindowWithProject(dataFolder);
    auto* app = static_cast<CMainApp*>(shot.owner.get());
    if (!app) return shot;
    CSiteModel& model = app->core()->Data().model;
    model.AddSite(0, 0, "104 Lecture", "room104.hanbit.campus:5000", "", "");
    app->core()->Project().SaveProject();
    app->core()->Project().OpenProject(app->core()->Data().openFile.openPath);
    // The start-up's own open and the rows' links run once the loop runs.
    qt::SettleWidgets();
    CTabHost* host = app->tabHost();
    if (!host || host->ViewCount() == 0) return shot;
    // Nothing selected: the command goes to every room of the tab.
    host->RunCommand(host->View(0), keldra::kCommandSystemOff);
    qt::SettleWidgets();
    return shot;
}

// A message box as the window shows it, with its buttons in the window's language.
qt::ShotResult MessageShot(QMessageBox::Icon icon, const std::string& text, QMessageBox::StandardButtons buttons) {
    auto box = std::make_unique<QMessageBox>(icon, QString::fromStdString(TextAfterLastBreakOf(text)),
                                             QString::fromStdString(TextBeforeLastBreakOf(text)), buttons);
    return qt::ShotResult{std::move(box), nullptr, {}};
}

// A small campus for the property dialogs: the dialog and the model it reads live together.
struct PropertyShot : QObject {
    CSiteModel model;
    std::unique_ptr<CDlgProperties> dialog;
    PropertyShot() {
        model.AddModel("Hanbit Hall");
        model.AddGroup(0, "1F");
        model.AddSite(0, 0, "101 Lecture", "192.168.10.101", "", "Projector replaced 2024\\r\\nKey at the front desk");
    }
};

qt::ShotResult PropertyDialog(dialogs::PropertyKind kind) {
    auto shot = std::make_unique<PropertyShot>();
    std::unique_ptr<CDlgProperties>& dialog = shot->dialog;
    switch (kind) {
    case dialogs::PropertyKind::Model:
        dialog = std::make_unique<CDlgPropModel>(shot->model, 0, grid::ModelFields{MODEL_TYPE_KELDRA, "Hanbit Hall"});
        break;
    case dialogs::PropertyKind::Group: dialog = std::make_unique<CDlgPropGroup>(shot->model, 0, 0, "1F"); break;
    case dialogs::PropertyKind::Site: {
        SITEINFO site;
        shot->model.GetSite(0, 0, 0, site);
        dialog = std::make_unique<CDlgPropKELDRA>(shot->model, 0, 0, 0,
                                                  grid::SiteFields{site.name, site.addr, site.link, site.desc});
        break;
    }
    }
    QWidget* target = dialog.get();
    return {std::move(shot), target, {}};
}

// The options dialog over settings of its own; OK would change nothing of this machine.
struct OptionsShot : QObject, dialogs::IOptionsEffects {
    ManagerSettings settings;
    std::unique_ptr<CDlgOptions> dialog;
    OptionsShot() {
        settings.appStartup = true;
        settings.logUsed = true;
        settings.logPath = "/var/lib/talvomon/LOG";
        settings.shutdownUsed = true;
        settings.dayOfWeek = {0, 1, 1, 1, 1, 1, 0};
        settings.shutdownTime = "22:00:00 ~ 23:30:00";
        settings.shutdownTerm = 300;
        settings.notifyEvents = false;
        settings.soundRepeat = 10;
        settings.quietUsed = true;
        settings.quietDays = {1, 0, 0, 0, 0, 0, 1};
        settings.quietTime = "21:00:00 ~ 08:00:00";
        dialog = std::make_unique<CDlgOptions>(settings, *this);
    }
    void SettingsChanged() override {}
    void RestartEventLog(const std::string&) override {}
    void SetAutoStart(bool) override {}
    bool SaveSettings() override { return true; }
};

// The shared-server settings dialog with a host and a code typed in (nothing is sent).
qt::ShotResult InetSetting(const std::string& dataFolder) {
    auto app = StartManager(dataFolder);
    if (!app) return {};
    qt::SettleWidgets();  // the start-up connection attempt (no host stored) has run
    auto* dialog = new CDlgInetSetting(*app->core(), app->frame());
    if (auto* host = dialog->findChild<QLineEdit*>(QStringLiteral("IDC_INETSETTING_EDIT_HOST")))
        host->setText(QStringLiteral("projects.campus.example/talvo"));
    if (auto* code = dialog->findChild<QLineEdit*>(QStringLiteral("IDC_INETSETTING_EDIT_CODE")))
        code->setText(QStringLiteral("lecture-rooms"));
    dialog->show();
    return {std::move(app), dialog, {}};
}

// The settings dialog's error box for a server that could not be reached, with libcurl's
// reason for a certificate from an authority the computer does not know.
qt::ShotResult InetUnreachable(const std::string& dataFolder) {
    qt::ShotResult shot = InetSetting(dataFolder);
    if (!shot.target) return shot;
    shot.target = OpenMessageBox(shot.target, QMessageBox::Critical, "IDS_MSG_INET_UNREACHABLE",
                                 FormatText("IDS_MSG_INET_UNREACHABLE",
                                            "SSL certificate problem: unable to get local issuer certificate"));
    return shot;
}

// The shared-server file dialog in open mode with a listed server folder.
qt::ShotResult InetFiles(const std::string& dataFolder, int mode) {
    auto app = StartManager(dataFolder);
    if (!app) return {};
    auto* dialog = new CDlgInetFiles(*app->core(), mode, app->frame());
    dialog->showRows(InetFileRows({"campus.xml|2026-12-14 03:12:40|18734", "annex.xml|2026-12-01 09:30:05|2311",
                                   "campus-conflict-20261214-031500.xml|2026-12-14 03:15:00|18802",
                                   "library.xml|2026-11-20 17:02:44|1204566"}));
    if (auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("IDC_INETFILES_EDIT_FILENAME")))
        name->setText(QStringLiteral("campus.xml"));
    dialog->show();
    return {std::move(app), dialog, {}};
}

}  // namespace

// The project with rooms that cannot be reached: one acknowledged with a note, a group of the
// second hall in maintenance; the error pane shows each room's reason, since when and its mark.
qt::ShotResult MainWindowWithAlerts(const std::string& dataFolder) {
    qt::ShotResult shot = MainWindowWithProject(dataFolder);
    auto* app = static_cast<CMainApp*>(shot.owner.get());
    if (!app) return shot;
    alerts::CAlertCenter& center = app->core()->Alerts();
    // The rooms' links would take a while to give up on the addresses nobody answers at: the
    // picture tells the recorder's two listeners at once what the refresh would tell them.
    const char* halls[] = {"Hanbit Hall", "Saebyeol Hall"};
    const char* floors[][3] = {{"101", "102", "103"}, {"201", "202", "203"}};
    for (int m = 0; m < 2; ++m)
        for (int g = 0; g < 2; ++g)
            for (int site = 0; site < 3; ++site) {
                if (m == 0 && g == 1) continue; // the first hall's second floor is fine
                const std::string name = std::string(floors[g][site]) + (m ? " Seminar" : " Lecture");
                const bool amplifier = m == 0 && site == 2;
                center.SiteFault(alerts::RoomName{halls[m], std::to_string(g + 1) + "F", name},
                                 amplifier ? keldra::kErrAmplifier : alerts::kFaultUnreachable);
                app->errorPane()->UpdateSite(m, MODEL_TYPE_KELDRA, g, site, amplifier ? 1 : 0, "");
            }
    center.SetOperator("kim");
    center.Acknowledge({alerts::RoomName{"Hanbit Hall", "1F", "102 Lecture"}}, "amplifier ordered", 0);
    const alerts::Seconds now = center.Now();
    center.AddMaintenance(alerts::RoomScope{"Saebyeol Hall", "2F", ""}, now, now + 4 * 3600, "wiring", false);
    // Wide enough for each room's reason, since when and mark.
    app->frame()->resizeDocks({app->frame()->errorDock()}, {560}, Qt::Horizontal);
    // The pane's held batch is handed over now rather than at its timer, after the picture.
    app->errorPane()->Tree();
    QApplication::processEvents();
    return shot;
}

// The tray icon as the alarms colour it, with its tooltip.
qt::ShotResult TrayTooltip(const std::string& dataFolder) {
    qt::ShotResult shot = MainWindowWithAlerts(dataFolder);
    auto* app = static_cast<CMainApp*>(shot.owner.get());
    if (!app || !app->frame()->tray()) return {};
    QSystemTrayIcon* icon = app->frame()->tray()->icon();
    auto* tip = new QLabel();
    tip->setObjectName(QStringLiteral("TrayTooltip"));
    tip->setAutoFillBackground(true);
    tip->setPalette(QToolTip::palette());
    tip->setMargin(6);
    tip->setTextFormat(Qt::PlainText);
    tip->setText(icon->toolTip());
    auto* box = new QWidget();
    auto* layout = new QHBoxLayout(box);
    auto* picture = new QLabel(box);
    picture->setPixmap(icon->icon().pixmap(32, 32));
    layout->addWidget(picture, 0, Qt::AlignTop);
    tip->setParent(box);
    layout->addWidget(tip);
    box->adjustSize();
    // The picture's widget owns the manager it shows.
    shot.owner.release()->setParent(box);
    return qt::ShotResult{std::unique_ptr<QObject>(box), box, {}};
}

void AddManagerShots(qt::CShotBook& book, const std::string& dataFolder) {
    book.add("main-alerts", [dataFolder] { return MainWindowWithAlerts(dataFolder); });
    book.add("tray-tooltip", [dataFolder] { return TrayTooltip(dataFolder); });
    book.add("alert-acknowledge", [] {
        alerts::AckFields fields;
        fields.note = "amplifier ordered";
        return qt::ShotResult{std::make_unique<CAcknowledgeDlg>("Hanbit Hall / 1F / 102 Lecture", fields), nullptr, {}};
    });
    book.add("alert-maintenance", [] {
        alerts::MaintenanceFields fields;
        fields.note = "new projectors";
        fields.fromNow = false;
        fields.start = alerts::EpochOf(LocalTime{2026, 12, 21, 1, 8, 0, 0});
        fields.end = alerts::EpochOf(LocalTime{2026, 12, 21, 1, 17, 0, 0});
        return qt::ShotResult{std::make_unique<CMaintenanceDlg>("Saebyeol Hall / 2F", fields, fields.start - 86400),
                              nullptr, {}};
    });
    book.add("main", [dataFolder] { return MainWindow(dataFolder); });
    book.add("main-empty-project", [dataFolder] { return MainWindowEmptyProject(dataFolder); });
    book.add("main-project", [dataFolder] { return MainWindowWithProject(dataFolder); });
    book.add("menu-file", [dataFolder] { return OpenMenu(dataFolder, 0); });
    book.add("menu-view", [dataFolder] { return OpenMenu(dataFolder, 1); });
    book.add("menu-view-skin", [dataFolder] { return OpenMenu(dataFolder, 1, 4); });
    book.add("menu-view-language", [dataFolder] { return OpenMenu(dataFolder, 1, 6); });
    book.add("menu-help", [dataFolder] { return OpenMenu(dataFolder, 2); });
    book.add("tray-menu", [dataFolder] {
        auto app = StartManager(dataFolder);
        if (!app) return qt::ShotResult{};
        QMenu* menu = app->frame()->tray()->menu();
        emit menu->aboutToShow();
        menu->adjustSize();
        return qt::ShotResult{std::move(app), menu, {}};
    });
    book.add("inet-setting", [dataFolder] { return InetSetting(dataFolder); });
    book.add("inet-unreachable", [dataFolder] { return InetUnreachable(dataFolder); });
    book.add("inet-files-open", [dataFolder] { return InetFiles(dataFolder, frame::kCmdInetOpen); });
    book.add("inet-files-delete", [dataFolder] { return InetFiles(dataFolder, frame::kCmdInetDelete); });
    book.add("about", [] { return qt::ShotResult{std::make_unique<CAboutDlg>(), nullptr, {}}; });
    book.add("properties-model", [] { return PropertyDialog(dialogs::PropertyKind::Model); });
    book.add("properties-group", [] { return PropertyDialog(dialogs::PropertyKind::Group); });
    book.add("properties-site", [] { return PropertyDialog(dialogs::PropertyKind::Site); });
    book.add("options", [] {
        auto shot = std::make_unique<OptionsShot>();
        QWidget* target = shot->dialog.get();
        return qt::ShotResult{std::move(shot), target, {}};
    });
    book.add("message-options-quiet-noday", [] {
        return MessageShot(QMessageBox::Warning, LoadText("IDS_MSG_OPTIONS_QUIET_NODAY"), QMessageBox::Ok);
    });
    book.add("message-options-quiet-empty", [] {
        return MessageShot(QMessageBox::Warning, LoadText("IDS_MSG_OPTIONS_QUIET_EMPTY"), QMessageBox::Ok);
    });
    book.add("main-command", [dataFolder] { return MainWindowAfterCommand(dataFolder); });
    book.add("question-remove-site", [] {
        grid::GridSelection site = grid::SelectRow(MakeSiteKey(0, 0, 0));
        site.name = "101 Lecture";
        const grid::Question q = grid::RemoveQuestion(site);
        return MessageShot(QMessageBox::Question, q.message + "\n" + q.caption, QMessageBox::Yes | QMessageBox::No);
    });
    book.add("question-inet-replace", [] {
        return MessageShot(QMessageBox::Question, FormatText("IDS_MSG_INET_REPLACE", "campus.xml"),
                           QMessageBox::Yes | QMessageBox::No);
    });
    book.add("message-site-address", [] {
        return MessageShot(QMessageBox::Critical, LoadText("IDS_MSG_INVALID_SITEADDR") + "\n" + LoadText("IDD_PROPERTIES"),
                           QMessageBox::Ok);
    });
    book.add("message-site-host", [] {
        return MessageShot(QMessageBox::Critical,
                           FormatText("IDS_MSG_INVALID_SITEADDR_HOST", "room104.hanbit.campus") + "\n" +
                               LoadText("IDD_PROPERTIES"),
                           QMessageBox::Ok);
    });
    book.add("message-site-noanswer", [] {
        return MessageShot(QMessageBox::Critical,
                           FormatText("IDS_MSG_SITEADDR_NOANSWER", "room104.hanbit.campus") + "\n" +
                               LoadText("IDD_PROPERTIES"),
                           QMessageBox::Ok);
    });
    book.add("message-sites-not-monitored", [] {
        // 10,000 sites under a limit of 1,024 open files, as the start of such a project says.
        return MessageShot(QMessageBox::Warning,
                           FormatText("IDS_MSG_SITES_NOT_MONITORED", 8986LL, 10000LL, 1024LL), QMessageBox::Ok);
    });
    book.add("language-change", [] {
        auto box = std::make_unique<QMessageBox>(
            QMessageBox::Question, QString::fromStdString(TextAfterLastBreak("IDS_MSG_LANGUAGE_CHANGE")),
            QString::fromStdString(TextBeforeLastBreak("IDS_MSG_LANGUAGE_CHANGE")), QMessageBox::Ok | QMessageBox::Cancel);
        return qt::ShotResult{std::move(box), nullptr, {}};
    });
    for (int look = frame::kCmdLookFirst; look <= frame::kCmdLookLast; ++look)
        book.add("look-" + std::to_string(look), [dataFolder, look] { return MainWindowWithProject(dataFolder, look); });
}

}  // namespace talvo::ui
