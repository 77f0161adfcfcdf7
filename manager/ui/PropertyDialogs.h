#pragma once
// The grid's dialogs in the window: the property dialogs of tabs, groups and sites over the
// open project's model, and the remove question.
#include "manager/model/SiteModel.h"
#include "manager/ui/grid/GridQuestions.h"

namespace talvo::ui {

class CPropertyDialogs : public CGridQuestions {
public:
    CPropertyDialogs(const CSiteModel& model, QWidget* owner) : CGridQuestions(owner), m_model(model) {}

    bool EditModel(int tab, grid::ModelFields& fields) override;
    bool EditGroup(int tab, int group, std::string& name) override;
    bool EditSite(int tab, int group, int site, grid::SiteFields& fields) override;

private:
    const CSiteModel& m_model;
};

} // namespace talvo::ui
