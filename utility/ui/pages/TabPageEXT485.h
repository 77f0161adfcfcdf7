#pragma once
// The RS-485 extension page: sixteen rows of extension settings shown as a layout only; it
// edits nothing and sends nothing, and the main form keeps its tab hidden.
#include <QWidget>
#include <memory>

namespace Ui {
class TabPageEXT485;
}

namespace talvo {

class CTabPageEXT485 : public QWidget {
    Q_OBJECT
public:
    explicit CTabPageEXT485(QWidget* parent = nullptr);
    ~CTabPageEXT485() override;
    void ApplyLanguage();

private:
    std::unique_ptr<Ui::TabPageEXT485> m_ui;
};

} // namespace talvo
