/*
 * Shows one site at a time. ShowSite stores the link, sets the title (titleChanged fires only on a
 * real change), renders the description as HTML with clickable addresses and fills the event list
 * from the link's recent events. While a link is shown, a one-second timer re-reads its health
 * into the header label; with none shown, the timer stops and the header hides. RefreshSiteEvents
 * reloads the events only for the shown link, and clicked links go to a replaceable opener.
 */
#include "manager/ui/grid/LogPane.h"

#include <QDesktopServices>
#include <QHeaderView>
#include <QLabel>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTextBrowser>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "common/LanguageText.h"
#include "manager/link/SockKELDRA.h"

namespace talvo::ui {

namespace {

// Pixel width of the time column; the text column takes what is left (see FitColumns).
constexpr int kTimeColumnWidth = 120;

// Escaped line breaks (backslash-n, backslash-r) back to real ones; other backslashes stay.
QString Unescape(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // A backslash followed by n or r becomes one break character; a lone trailing backslash,
        // or one before any other character, is copied unchanged.
        if (text[i] == '\\' && i + 1 < text.size() && (text[i + 1] == 'n' || text[i + 1] == 'r')) {
            out += text[i + 1] == 'n' ? '\n' : '\r';
            ++i;
        } else {
            out += text[i];
        }
    }
    return QString::fromStdString(out);
}

} // namespace

CLogPane::CLogPane(QWidget* parent)
    : QWidget(parent), m_health(new QLabel(this)), m_healthTimer(new QTimer(this)), m_tabs(new QTabWidget(this)),
      m_events(new QTreeWidget), m_description(new QTextBrowser),
      m_open([](const QUrl& url) { QDesktopServices::openUrl(url); }) {
    setObjectName("CPaneLog");
    m_tabs->setObjectName("LogTabs");
    m_health->setObjectName("LinkHealthHeader");
    m_health->setWordWrap(true);
    m_health->setContentsMargins(4, 2, 4, 2);
    // Plain text, so the health header is never read as markup.
    m_health->setTextFormat(Qt::PlainText);
    m_health->hide();
    m_healthTimer->setInterval(1000);
    connect(m_healthTimer, &QTimer::timeout, this, &CLogPane::RefreshHealth);
    m_events->setObjectName("CLogListCtrl");
    m_events->setHeaderHidden(true);
    m_events->setColumnCount(2);
    m_events->setRootIsDecorated(false);
    m_events->setUniformRowHeights(true);
    m_events->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_events->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_events->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_description->setObjectName("CLogEditCtrl");
    m_description->setReadOnly(true);
    // The browser does not follow links itself, so anchorClicked only hands the address to m_open
    // and the description stays shown.
    m_description->setOpenLinks(false);
    m_description->setOpenExternalLinks(false);
    connect(m_description, &QTextBrowser::anchorClicked, this, [this](const QUrl& url) {
        m_open(url);
        // Focus goes back to the description after the opener runs.
        m_description->setFocus();
    });
    m_tabs->addTab(m_events, QString());
    m_tabs->addTab(m_description, QString());
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_health);
    layout->addWidget(m_tabs);
    ApplyTexts();
    FitColumns();
}

void CLogPane::ApplyTexts() {
    // The health texts are re-read too, so the header follows a language change.
    m_healthTexts = grid::LoadLinkHealthTexts();
    RefreshHealth();
    m_tabs->setTabText(0, QString::fromStdString(LoadText("IDS_PANELOG_TAB1")));
    m_tabs->setTabText(1, QString::fromStdString(LoadText("IDS_PANELOG_TAB2")));
}

QString CLogPane::DescriptionHtml(const std::string& description) {
    static const QRegularExpression address(
        R"((\b(?:https?|ftp|file)://[^\s<>"]+|\bwww\.[^\s<>"]+|\bmailto:[^\s<>"]+))",
        QRegularExpression::CaseInsensitiveOption);
    // Unescaped first, so restored line breaks count as whitespace and end an address.
    const QString text = Unescape(description);
    QString html;
    qsizetype at = 0;
    for (auto it = address.globalMatch(text); it.hasNext();) {
        QRegularExpressionMatch match = it.next();
        // The text between matches is HTML-escaped, as is each address both as target and as shown
        // text.
        html += text.mid(at, match.capturedStart() - at).toHtmlEscaped();
        QString shown = match.captured(1);
        QString target = shown.startsWith("www.", Qt::CaseInsensitive) ? "http://" + shown : shown;
        html += QString("<a href=\"%1\">%2</a>").arg(target.toHtmlEscaped(), shown.toHtmlEscaped());
        at = match.capturedEnd();
    }
    html += text.mid(at).toHtmlEscaped();
    // The CR LF pair is replaced first, so it gives one <br> and not two.
    html.replace("\r\n", "<br>");
    html.replace('\n', "<br>");
    html.replace('\r', "<br>");
    // In the look's text colour (black in the light looks), so the dark look stays readable.
    return "<div style=\"font-weight:bold; font-size:8pt\">" + html + "</div>";
}

void CLogPane::ShowSite(const QString& title, const std::string& description, CSockKELDRA* link) {
    SetTitle(title);
    m_link = link;
    m_description->clear();
    m_description->setHtml(DescriptionHtml(description));
    FillEvents();
    RefreshHealth();
}

void CLogPane::Clear() {
    SetTitle(QString());
    m_link = nullptr;
    m_description->clear();
    m_events->clear();
    RefreshHealth();
}

void CLogPane::RefreshSiteEvents(CSockKELDRA* link) {
    // A null link or another site's link is ignored.
    if (!link || link != m_link) return;
    FillEvents();
}

void CLogPane::RefreshHealth() {
    // With no link shown the timer stops and the header hides.
    if (!m_link) {
        m_healthTimer->stop();
        m_health->clear();
        m_health->hide();
        return;
    }
    m_health->setText(QString::fromStdString(
        grid::LinkHealthHeader(m_link->IsConnected(), m_link->GetHealth(), m_healthTexts)));
    m_health->show();
    // Started only when idle, so a call does not push back the one-second tick.
    if (!m_healthTimer->isActive()) m_healthTimer->start();
}

void CLogPane::FillEvents() {
    m_events->clear();
    if (!m_link) return;
    const std::vector<std::string>& recent = m_link->RecentEvents();
    QList<QTreeWidgetItem*> rows;
    // Recent events come as a flat list of pairs, time first; an odd last string is dropped, so 5
    // strings give 2 rows.
    for (size_t i = 0; i + 1 < recent.size(); i += 2)
        rows.push_back(new QTreeWidgetItem(
            QStringList{QString::fromStdString(recent[i]), QString::fromStdString(recent[i + 1])}));
    // All rows are added in one call rather than one by one.
    m_events->addTopLevelItems(rows);
}

void CLogPane::SetTitle(const QString& title) {
    // The same title does nothing, so titleChanged fires only on a change.
    if (title == windowTitle()) return;
    setWindowTitle(title);
    emit titleChanged(title);
}

void CLogPane::FitColumns() {
    m_events->setColumnWidth(0, kTimeColumnWidth);
    // The text column takes the rest less 30 pixels, never below zero: a 400-pixel pane gives 250.
    m_events->setColumnWidth(1, std::max(0, width() - kTimeColumnWidth - 30));
}

void CLogPane::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    FitColumns();
}

} // namespace talvo::ui
