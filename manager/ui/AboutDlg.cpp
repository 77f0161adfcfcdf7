#include "manager/ui/AboutDlg.h"

#include "common/LanguageText.h"
#include "common/StartupUtils.h"
#include "common/qt/FormTexts.h"
#include "manager/ui/AppIcon.h"
#include "ui_AboutDlg.h"

namespace talvo::ui {

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent), m_ui(std::make_unique<Ui::CAboutDlg>()) {
    m_ui->setupUi(this);
    // The box speaks the window's language; the first line names the running version.
    qt::ApplyFormTexts(this);
    const std::string line1 = FormatText("IDC_ABOUT_LINE1", GetVersionText());
    if (!line1.empty()) m_ui->IDC_ABOUT_LINE1->setText(QString::fromStdString(line1));
    m_ui->IDC_ABOUT_ICON->setPixmap(AppIcon().pixmap(48, 48));
    setWindowIcon(AppIcon());
    layout()->setSizeConstraint(QLayout::SetFixedSize);
}

CAboutDlg::~CAboutDlg() = default;

}  // namespace talvo::ui
