#pragma once
// The grid's dialogs as the window shows them: the remove question as a yes/no message box with
// a question icon, notices as message boxes with an information icon (each named by its key). The property dialogs are left to a subclass; until one is given, new and
// properties do nothing (as a cancelled dialog).
#include <QPointer>
#include <QWidget>

#include "manager/grid/GridDialogs.h"

namespace talvo::ui {

class CGridQuestions : public grid::IGridDialogs {
public:
    explicit CGridQuestions(QWidget* owner = nullptr) : m_owner(owner) {}

    bool EditModel(int, grid::ModelFields&) override { return false; }
    bool EditGroup(int, int, std::string&) override { return false; }
    bool EditSite(int, int, int, grid::SiteFields&) override { return false; }
    bool Ask(const std::string& textKey, const std::string& message, const std::string& caption) override;
    void Tell(const std::string& textKey, const std::string& message, const std::string& caption) override;

protected:
    QWidget* Owner() const { return m_owner; }

private:
    QPointer<QWidget> m_owner;
};

} // namespace talvo::ui
