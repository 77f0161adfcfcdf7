#pragma once
// The property dialogs of a tab (CDlgPropModel), a group (CDlgPropGroup) and a site
// (CDlgPropKELDRA): one form that grows downwards, its parents' sections read-only. The form
// logic (what is shown, what OK accepts) is dialogs::CPropertyForm; this class shows it and
// shows the refusal message, leaving the dialog open with the typed texts. A site's new host
// name is looked up off the window thread while the dialog says so and takes no other OK.
#include <QDialog>
#include <memory>

#include "common/qt/QtDispatcher.h"
#include "manager/dialogs/PropertyForm.h"
#include "manager/link/HostLookup.h"

namespace Ui {
class CDlgProperties;
}

namespace talvo::ui {

class CDlgProperties : public QDialog {
    Q_OBJECT
public:
    CDlgProperties(dialogs::CPropertyForm form, QWidget* parent = nullptr);
    ~CDlgProperties() override;

    const dialogs::CPropertyForm& Form() const { return m_form; }
    // The texts of the edits now.
    dialogs::TypedTexts Typed() const;
    // The key of the message of the last refused OK ("" when none).
    const std::string& LastRefusal() const { return m_lastRefusal; }

    void accept() override;
    // Cancel also drops a lookup under way.
    void reject() override;
    // Whether a host name is being looked up for OK.
    bool LookingUp() const { return m_lookup.Running(); }

private:
    void ShowForm();
    void KeepNoteInField();
    void StartLookup();
    void ShowLookingUp(bool lookingUp);
    // OK's outcome: the dialog ends, or the refusal's message shows and the dialog stays.
    void Finish();

    std::unique_ptr<Ui::CDlgProperties> m_ui;
    dialogs::CPropertyForm m_form;
    std::string m_lastRefusal;
    CQtDispatcher m_dispatcher;
    keldra::CHostLookup m_lookup{m_dispatcher};
};

class CDlgPropModel : public CDlgProperties {
public:
    CDlgPropModel(const CSiteModel& model, int tab, const grid::ModelFields& fields, QWidget* parent = nullptr)
        : CDlgProperties(dialogs::CPropertyForm::ForModel(model, tab, fields), parent) {}
};

class CDlgPropGroup : public CDlgProperties {
public:
    CDlgPropGroup(const CSiteModel& model, int tab, int group, const std::string& name, QWidget* parent = nullptr)
        : CDlgProperties(dialogs::CPropertyForm::ForGroup(model, tab, group, name), parent) {}
};

class CDlgPropKELDRA : public CDlgProperties {
public:
    CDlgPropKELDRA(const CSiteModel& model, int tab, int group, int site, const grid::SiteFields& fields,
                   QWidget* parent = nullptr)
        : CDlgProperties(dialogs::CPropertyForm::ForSite(model, tab, group, site, fields), parent) {}
};

} // namespace talvo::ui
