/*
 * Builds the error and log panes, then the tab host with the grid services, the grid texts, the
 * question boxes and both panes, and registers the error pane and the pop-up with the recorder.
 * The destructor unregisters them before deleting the widgets.
 */
#include "manager/ui/grid/ProjectViews.h"

namespace talvo::ui {

CProjectViews::CProjectViews(ProjectViewServices services, QWidget* window)
    : m_recorder(services.recorder), m_texts(grid::LoadGridTexts()), m_questions(window), m_popup(window) {
    // Created without a parent; if the window has already destroyed one, its QPointer reads null
    // and the delete in the destructor does nothing.
    m_errorPane = new CErrorPane(services.data.model);
    m_logPane = new CLogPane();
    m_host = new CTabHost(TabHostContext{GridServices{services.dispatcher, services.recorder, services.errorWatch,
                                                      m_texts},
                                         services.data, std::move(services.save), &m_questions,
                                         std::move(services.launchSetup)},
                          m_errorPane, m_logPane);
    m_recorder.SetErrorPane(m_errorPane);
    m_recorder.SetPopup(&m_popup);
}

CProjectViews::~CProjectViews() {
    m_recorder.SetErrorPane(nullptr);
    m_recorder.SetPopup(nullptr);
    delete m_host; // the links close before the texts and dialogs they use go
    delete m_errorPane;
    delete m_logPane;
}

void CProjectViews::SetDialogs(grid::IGridDialogs* dialogs) {
    // A null argument restores the built-in questions, which answer the property dialogs as
    // cancelled.
    if (m_host) m_host->SetDialogs(dialogs ? dialogs : &m_questions);
}

void CProjectViews::ClearView() {
    if (m_host) m_host->ClearView();
}

void CProjectViews::RebuildView() {
    if (m_host) m_host->RebuildView();
}

int CProjectViews::ShutDownAll() {
    return m_host ? m_host->ShutDownAll() : 0;
}

} // namespace talvo::ui
