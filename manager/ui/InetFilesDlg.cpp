/*
 * Builds the shared-server file dialog from its Designer form and gives itself, as IInetFilesView,
 * to a CInetFilesForm that decides what each click does. The form drives the dialog back through
 * ShowRows, SetFileName, Ask, ShowErrorBox, SetBusy and CloseDialog. The dialog's own work is
 * layout: the header is fixed, and fitColumns recomputes the column widths on show and on resize.
 * The busy state is an application-wide override cursor, which the destructor pops if the dialog
 * goes while the form is still busy.
 */
#include "manager/ui/InetFilesDlg.h"

#include <QApplication>
#include <QHeaderView>
#include <QMessageBox>
#include <QScrollBar>
#include <QStyle>

#include "common/LanguageText.h"
#include "common/qt/FormTexts.h"
#include "manager/ui/AppIcon.h"
#include "manager/ui/InetMessageBox.h"
#include "ui_InetFilesDlg.h"

namespace talvo::ui {

namespace {

// Widths of the date and size columns; the name column takes the rest.
constexpr int kDateWidth = 140;
constexpr int kSizeWidth = 80;

}  // namespace

CDlgInetFiles::CDlgInetFiles(CManagerCore& core, int mode, QWidget* parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::CDlgInetFiles>()) {
    m_ui->setupUi(this);
    qt::ApplyFormTexts(this);
    setWindowIcon(AppIcon());
    // The cast reaches the privately inherited view base; inside the class that conversion is
    // allowed, and the form drives the widgets only through it.
    m_form = std::make_unique<CInetFilesForm>(core, static_cast<IInetFilesView&>(*this), mode);
    m_ui->IDC_INETFILES_BUTTON_OK->setText(QString::fromStdString(InetFilesButtonText(mode)));

    QTableWidget* list = m_ui->IDC_INETFILES_LIST_FILES;
    const std::vector<std::string> titles = InetFileColumnTitles();
    // InetFileColumnTitles must return at least three titles, since indices 0 to 2 are read.
    for (int column = 0; column < 3; ++column)
        list->horizontalHeaderItem(column)->setText(QString::fromStdString(titles[size_t(column)]));
    for (int column = 0; column < 2; ++column)
        list->horizontalHeaderItem(column)->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    list->horizontalHeaderItem(2)->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The header only names the columns: no sorting by click, no resizing.
    QHeaderView* header = list->horizontalHeader();
    header->setSectionsClickable(false);
    header->setSectionsMovable(false);
    header->setSectionResizeMode(QHeaderView::Fixed);
    header->setHighlightSections(false);
    // Row height is the font's line height plus 6 pixels.
    list->verticalHeader()->setDefaultSectionSize(list->fontMetrics().height() + 6);

    // A click on any cell of a row copies that row's column-0 name into the edit; a row with no
    // item there changes nothing.
    connect(list, &QTableWidget::cellClicked, this, [this, list](int row, int) {
        if (QTableWidgetItem* item = list->item(row, 0)) m_ui->IDC_INETFILES_EDIT_FILENAME->setText(item->text());
    });
    connect(m_ui->IDC_INETFILES_BUTTON_OK, &QPushButton::clicked, this,
            [this] { m_form->Confirm(m_ui->IDC_INETFILES_EDIT_FILENAME->text().toStdString()); });
    connect(m_ui->IDC_INETFILES_BUTTON_CANCEL, &QPushButton::clicked, this, &QDialog::reject);
    resize(560, 380);
    fillList();
}

CDlgInetFiles::~CDlgInetFiles() {
    // Each SetBusy(true) pushed an override cursor; popping it here keeps a dialog closed
    // mid-request from leaving the whole application with a busy cursor.
    if (m_form && m_form->Busy()) QApplication::restoreOverrideCursor();
}

void CDlgInetFiles::fillList() { m_form->FillList(); }

void CDlgInetFiles::fitColumns() {
    QTableWidget* list = m_ui->IDC_INETFILES_LIST_FILES;
    const int scrollBar = list->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, list);
    const int client = list->width() - 2 * list->frameWidth();
    // The name column gets what is left, but at least 80 pixels. Example: width 560, frame 1 and
    // scroll bar 16 give 558 − 16 − 140 − 80 = 322. The scroll bar's width is always reserved, so
    // no horizontal scroll bar appears when a vertical one does.
    list->setColumnWidth(0, std::max(80, client - scrollBar - kDateWidth - kSizeWidth));
    list->setColumnWidth(1, kDateWidth);
    list->setColumnWidth(2, kSizeWidth);
}

void CDlgInetFiles::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    fitColumns();
}

void CDlgInetFiles::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The real width is known only once the dialog is shown, so the columns are fitted again here
    // as well as on resize.
    fitColumns();
}

void CDlgInetFiles::ShowRows(const std::vector<InetFileRow>& rows) {
    QTableWidget* list = m_ui->IDC_INETFILES_LIST_FILES;
    // clearContents deletes the old items before the table is resized to the new row count.
    list->clearContents();
    list->setRowCount(int(rows.size()));
    for (int r = 0; r < int(rows.size()); ++r) {
        const InetFileRow& row = rows[size_t(r)];
        const QString cells[3] = {QString::fromStdString(row.name), QString::fromStdString(row.date),
                                  QString::fromStdString(row.size)};
        for (int column = 0; column < 3; ++column) {
            auto* item = new QTableWidgetItem(cells[column]);
            item->setToolTip(cells[column]);  // the whole text where the column cuts it
            if (column == 2) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            list->setItem(r, column, item);
        }
    }
}

void CDlgInetFiles::SetFileName(const std::string& name) {
    m_ui->IDC_INETFILES_EDIT_FILENAME->setText(QString::fromStdString(name));
}

void CDlgInetFiles::Ask(const std::string& textKey, const std::string& text, std::function<void(bool yes)> answer) {
    // Without a nested event loop: the question may come in the middle of a server's answer.
    auto* box = new QMessageBox(QMessageBox::Question, QString::fromStdString(TextAfterLastBreakOf(text)),
                                QString::fromStdString(TextBeforeLastBreakOf(text)), QMessageBox::Yes | QMessageBox::No,
                                this);
    // The language key becomes the object name so tests can find the box; the caption is the text
    // after the last break and the message the text before it.
    box->setObjectName(QString::fromStdString(textKey));
    // No is the default, so pressing Enter does not confirm.
    box->setDefaultButton(QMessageBox::No);
    box->setAttribute(Qt::WA_DeleteOnClose);
    // finished fires however the box closes; any outcome other than Yes answers false.
    // WA_DeleteOnClose deletes the box after this runs.
    connect(box, &QMessageBox::finished, this, [box, answer](int) {
        answer(box->standardButton(box->clickedButton()) == QMessageBox::Yes);
    });
    box->open();
}

void CDlgInetFiles::ShowErrorBox(const std::string& textKey) {
    OpenMessageBox(this, QMessageBox::Critical, textKey, LoadText(textKey));
}

void CDlgInetFiles::SetBusy(bool busy) {
    // The OK button stays disabled while a request runs, so a second one cannot start. Each true
    // pushes a cursor and each false pops one, so calls must come in pairs.
    m_ui->IDC_INETFILES_BUTTON_OK->setEnabled(!busy);
    if (busy)
        QApplication::setOverrideCursor(Qt::BusyCursor);
    else
        QApplication::restoreOverrideCursor();
}

// Closing is left to the form, which calls this once its mode's action has succeeded.
void CDlgInetFiles::CloseDialog() { accept(); }

}  // namespace talvo::ui
