/*
 * Puts the grid's edit questions to the user as modal property dialogs over the open model. Each
 * method copies the form's output into the caller's fields and returns true only when the dialog
 * was accepted; otherwise the fields are left unchanged.
 */
#include "manager/ui/PropertyDialogs.h"

#include "manager/ui/PropertiesDlg.h"

namespace talvo::ui {

bool CPropertyDialogs::EditModel(int tab, grid::ModelFields& fields) {
    CDlgPropModel dialog(m_model, tab, fields, Owner());
    if (dialog.exec() != QDialog::Accepted) return false;
    fields = dialog.Form().ModelOut();
    return true;
}

bool CPropertyDialogs::EditGroup(int tab, int group, std::string& name) {
    CDlgPropGroup dialog(m_model, tab, group, name, Owner());
    if (dialog.exec() != QDialog::Accepted) return false;
    name = dialog.Form().GroupOut();
    return true;
}

bool CPropertyDialogs::EditSite(int tab, int group, int site, grid::SiteFields& fields) {
    CDlgPropKELDRA dialog(m_model, tab, group, site, fields, Owner());
    if (dialog.exec() != QDialog::Accepted) return false;
    fields = dialog.Form().SiteOut();
    return true;
}

} // namespace talvo::ui
