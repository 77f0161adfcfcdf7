#pragma once
// The log pane: the selected site's recent events (newest first) and its description, whose
// web addresses can be clicked. The pane's title names the shown site.
#include <QUrl>
#include <QWidget>
#include <functional>
#include <string>

class QTabWidget;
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

    QTabWidget* m_tabs;
    QTreeWidget* m_events;
    QTextBrowser* m_description;
    CSockKELDRA* m_link = nullptr;
    UrlOpener m_open;
};

} // namespace talvo::ui
