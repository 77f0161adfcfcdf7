#include "manager/ui/AboutDlg.h"

#include "manager/ui/AppIcon.h"
#include "ui_AboutDlg.h"

namespace talvo::ui {

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent), m_ui(std::make_unique<Ui::CAboutDlg>()) {
    m_ui->setupUi(this);
    m_ui->IDC_ABOUT_ICON->setPixmap(AppIcon().pixmap(48, 48));
    setWindowIcon(AppIcon());
    layout()->setSizeConstraint(QLayout::SetFixedSize);
}

CAboutDlg::~CAboutDlg() = default;

}  // namespace talvo::ui
