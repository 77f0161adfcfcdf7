#pragma once
// The About box: the program's icon, three fixed lines naming the product and its maker, OK.
// Its texts belong to the form and are not looked up in the language file.
#include <QDialog>
#include <memory>

namespace Ui {
class CAboutDlg;
}

namespace talvo::ui {

class CAboutDlg : public QDialog {
    Q_OBJECT
public:
    explicit CAboutDlg(QWidget* parent = nullptr);
    ~CAboutDlg() override;

private:
    std::unique_ptr<Ui::CAboutDlg> m_ui;
};

}  // namespace talvo::ui
