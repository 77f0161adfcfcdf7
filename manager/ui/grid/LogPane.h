#pragma once
// The log pane: the selected site's recent events (newest first) and its description, whose
// web addresses can be clicked. The pane's title names the shown site; a header line above the
// tabs tells how healthy its link is, refreshed every second.
#include <QUrl>
#include <QWidget>
#include <functional>
#include <string>

#include "manager/grid/LinkHealthCells.h"

class QLabel;
class QTabWidget;
class QTimer;
class QTextBrowser;
class QTreeWidget;
class CSockKELDRA;

namespace talvo::ui {

class CLogPane : public QWidget {
    Q_OBJECT
public:
    using UrlOpener = std::function<void(const QUrl&)>;

    explicit CLogPane(QWidget* parent = nullptr);

    // Shows a site: title, description and the link's recent events.
    void ShowSite(const QString& title, const std::string& description, CSockKELDRA* link);
    void Clear();
    // After a site's row was refreshed: reloads the events when that link is the one shown.
    void RefreshSiteEvents(CSockKELDRA* link);
    // Re-reads the tab titles from the language file.
    void ApplyTexts();

    CSockKELDRA* ShownLink() const { return m_link; }
    QString Title() const { return windowTitle(); }
    QTreeWidget* EventList() const { return m_events; }
    QTextBrowser* DescriptionView() const { return m_description; }
    QTabWidget* Tabs() const { return m_tabs; }
    QLabel* HealthHeader() const { return m_health; }
    // Reads the shown link's health again (the pane's timer does it every second).
    void RefreshHealth();
    // How a clicked link is opened (the desktop's default handler unless replaced).
    void SetUrlOpener(UrlOpener opener) { m_open = std::move(opener); }

    // The description as shown: escaped line breaks restored, web addresses made links.
    static QString DescriptionHtml(const std::string& description);

signals:
    void titleChanged(const QString& title);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void FillEvents();
    void SetTitle(const QString& title);
    void FitColumns();

    QLabel* m_health;
    QTimer* m_healthTimer;
    grid::LinkHealthTexts m_healthTexts;
    QTabWidget* m_tabs;
    QTreeWidget* m_events;
    QTextBrowser* m_description;
    CSockKELDRA* m_link = nullptr;
    UrlOpener m_open;
};

} // namespace talvo::ui
