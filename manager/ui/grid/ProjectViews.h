#pragma once
// What the main window shows of the open project, built in one place: the tab host (the
// window's central view) with its grids, the error pane and the log pane (for the window's two
// docks), the pop-up of the window on events and the remove question. The window puts the
// widgets where they belong and forwards the project view's calls here.
#include <QPointer>
#include <functional>
#include <memory>
#include <string>

#include "common/Dispatcher.h"
#include "manager/grid/GridCells.h"
#include "manager/link/EventRecorder.h"
#include "manager/model/Data.h"
#include "manager/ui/grid/ErrorPane.h"
#include "manager/ui/grid/GridQuestions.h"
#include "manager/ui/grid/LogPane.h"
#include "manager/ui/grid/TabHost.h"
#include "manager/ui/grid/WindowPopup.h"

namespace talvo::ui {

struct ProjectViewServices {
    IDispatcher& dispatcher;
    CData& data;
    keldra::CEventRecorder& recorder;
    const keldra::IErrorWatchSettings& errorWatch;
    std::function<int()> save;                                  // after each edit of the model
    std::function<int(const std::string& address)> launchSetup; // the setup program for a site
};

class CProjectViews {
public:
    // window: the main window (owner of the question boxes, brought up by events). The texts
    // of the grids are read now, in the current language. The recorder is told of the error
    // pane and the pop-up.
    CProjectViews(ProjectViewServices services, QWidget* window);
    ~CProjectViews();

    // The widgets, created without a parent: the window takes them over.
    CTabHost* Host() const { return m_host; }
    CErrorPane* ErrorPane() const { return m_errorPane; }
    CLogPane* LogPane() const { return m_logPane; }
    CWindowPopup& Popup() { return m_popup; }
    // The property dialogs (new and properties of tabs, groups and sites); until they are
    // given, those commands do nothing and only the remove question is asked.
    void SetDialogs(grid::IGridDialogs* dialogs);

    // The project view of the window: every tab goes / one tab per model / every site off.
    void ClearView();
    void RebuildView();
    int ShutDownAll();

private:
    keldra::CEventRecorder& m_recorder;
    grid::GridTexts m_texts;
    CGridQuestions m_questions;
    CWindowPopup m_popup;
    QPointer<CErrorPane> m_errorPane;
    QPointer<CLogPane> m_logPane;
    QPointer<CTabHost> m_host;
};

} // namespace talvo::ui
