#pragma once
// The shared-server file dialog in one of its four modes (new, open, save as, delete): the
// server's files in a list, a file-name edit and the mode's button. What a click does is
// decided by CInetFilesForm; this dialog shows the rows and forwards the clicks. Its questions
// and error boxes open once the answer that asks for them has been handled, over the dialog.
#include <QDialog>

#include <memory>

#include "manager/app/InetFilesForm.h"

namespace Ui {
class CDlgInetFiles;
}

namespace talvo::ui {

class CDlgInetFiles : public QDialog, private IInetFilesView {
    Q_OBJECT
public:
    // mode: the command that opens it (156 new, 157 open, 158 save as, 159 delete).
    CDlgInetFiles(CManagerCore& core, int mode, QWidget* parent = nullptr);
    ~CDlgInetFiles() override;

    // Asks the server for its list (done once when the dialog is made).
    void fillList();
    // Shows rows as if the server had listed them (pictures).
    void showRows(const std::vector<InetFileRow>& rows) { ShowRows(rows); }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void ShowRows(const std::vector<InetFileRow>& rows) override;
    void SetFileName(const std::string& name) override;
    void Ask(const std::string& textKey, const std::string& text, std::function<void(bool yes)> answer) override;
    void ShowErrorBox(const std::string& textKey) override;
    void SetBusy(bool busy) override;
    void CloseDialog() override;
    void fitColumns();

    std::unique_ptr<Ui::CDlgInetFiles> m_ui;
    std::unique_ptr<CInetFilesForm> m_form;
};

}  // namespace talvo::ui
