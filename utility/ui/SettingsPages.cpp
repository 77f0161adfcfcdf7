/*
 * Creates the four settings pages for the form's session, puts them on their tabs and wires the
 * form's signals to them. Record requests show a page's record, a language change re-applies the
 * texts of all four pages, and an enable-state refresh re-shows the basic record and sets the
 * export and import buttons. The network page is registered as the holder of pending edits, and a
 * tab-change handler keeps the operator on the network tab when leaving it is refused. The export
 * and import buttons are looked up by object name, and a missing one is skipped.
 */
#include "utility/ui/SettingsPages.h"

#include <QPushButton>
#include <QSignalBlocker>
#include <QTabWidget>

#include <memory>

#include "utility/ui/pages/SettingsFileCommands.h"
#include "utility/ui/pages/TabPageDEF.h"
#include "utility/ui/pages/TabPageEXT485.h"
#include "utility/ui/pages/TabPageNETWORK.h"
#include "utility/ui/pages/TabPagePROJ.h"
#include "utility/ui/MainForm.h"

namespace talvo {

void InstallSettingsPages(CMainForm& form) {
    CDunvelProc& session = form.Session();
    auto* basic = new CTabPageDEF(session);
    auto* projector = new CTabPagePROJ(session);
    auto* network = new CTabPageNETWORK(session);
    // The RS-485 page takes no session, unlike the other three.
    auto* extension = new CTabPageEXT485();
    form.SetPage(CMainForm::kTabBasic, basic);
    form.SetPage(CMainForm::kTabProjector, projector);
    form.SetPage(CMainForm::kTabNetwork, network);
    form.SetPage(CMainForm::kTabExtension, extension);

    QObject::connect(&form, &CMainForm::basicRecordRequested, basic, &CTabPageDEF::ShowRecord);
    QObject::connect(&form, &CMainForm::projectorRecordRequested, projector, &CTabPagePROJ::ShowRecord);
    // The same page answers two requests: a full record shows every part, while a status request
    // redraws only the status icon.
    QObject::connect(&form, &CMainForm::networkRecordRequested, network,
                     [network] { network->ShowRecord(NetworkPart::All); });
    QObject::connect(&form, &CMainForm::networkStatusRequested, network,
                     [network] { network->ShowRecord(NetworkPart::StatusIcon); });
    QObject::connect(&form, &CMainForm::languageApplied, &form, [basic, projector, network, extension] {
        basic->ApplyLanguage();
        projector->ApplyLanguage();
        network->ApplyLanguage();
        extension->ApplyLanguage();
    });

    // Export and import of the whole settings: shown, and usable while the pages are.
    auto* save = form.findChild<QPushButton*>(QStringLiteral("IDC_BUTTON_SAVE"));
    auto* load = form.findChild<QPushButton*>(QStringLiteral("IDC_BUTTON_LOAD"));
    // The buttons are shown and enabled only while the pages are usable and the session is
    // connected; either pointer may be null when no button has that name.
    auto refresh = [&form, basic, save, load] {
        basic->ShowRecord();
        const bool usable = form.Logic().PagesUsable() && form.Session().IsConnected();
        for (QPushButton* button : {save, load})
            if (button) {
                button->show();
                button->setEnabled(usable);
            }
    };
    QObject::connect(&form, &CMainForm::enableStateRefreshed, &form, refresh);

    // Network edits wait for an apply: leaving the page, disconnecting or closing asks first.
    form.Logic().SetPendingEdits(network);
    // currentChanged reports only the new index, so the handler keeps the previous one here; the
    // shared pointer lets every copy of the lambda see the same value.
    auto shown = std::make_shared<int>(form.TabControl()->currentIndex());
    QObject::connect(form.TabControl(), &QTabWidget::currentChanged, &form, [&form, shown](int index) {
        const int left = *shown;
        *shown = index;
        // The only case that goes on is leaving the network tab for another tab; a change to the
        // network tab or between two other tabs returns here.
        if (left != CMainForm::kTabNetwork || index == CMainForm::kTabNetwork) return;
        // A true answer lets the switch stand.
        if (form.Logic().ConfirmPendingEdits()) return;
        // An apply that was refused keeps the operator on the page to correct it.
        QSignalBlocker block(form.TabControl());
        form.TabControl()->setCurrentIndex(CMainForm::kTabNetwork);
        *shown = CMainForm::kTabNetwork;
        // The switch was undone, so the logic is told the firmware page is not the one shown, even
        // when that was the tab the operator picked.
        form.Logic().SetFirmwarePageShown(false);
    });
    if (save)
        QObject::connect(save, &QPushButton::clicked, &form, [&form] { ExportAllSettings(&form, form.Session()); });
    if (load)
        QObject::connect(load, &QPushButton::clicked, &form, [&form, basic, projector, network] {
            // The pages are redrawn only when the import reports a positive count; zero or a
            // negative result leaves them as they are.
            if (ImportAllSettings(&form, form.Session()) > 0) {
                network->ShowRecord(NetworkPart::All);
                projector->ShowRecord();
                basic->ShowRecord();
            }
        });
    // Sets the buttons once before the first enableStateRefreshed signal arrives.
    refresh();
}

} // namespace talvo
