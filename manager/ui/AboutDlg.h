#pragma once
// The About box: the program's icon, three lines naming the product with its version and the
// maker, and OK, in the window's language.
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
