#include "manager/grid/ViewReloadGate.h"

namespace talvo::grid {

void CViewReloadGate::Clear() {
    if (Held()) {
        m_pending = Pending::Cleared;
        return;
    }
    m_pending = Pending::None;
    if (m_actions.clear) m_actions.clear();
}

void CViewReloadGate::Rebuild() {
    if (Held()) {
        m_pending = Pending::Rebuilt;
        return;
    }
    // Grids left from before a hold (their request not yet carried out) go first.
    const bool stale = m_pending != Pending::None;
    m_pending = Pending::None;
    if (stale && m_actions.clear) m_actions.clear();
    if (m_actions.rebuild) m_actions.rebuild();
}

void CViewReloadGate::Release() {
    if (m_holds == 0 || --m_holds > 0 || m_pending == Pending::None) return;
    if (m_actions.post)
        m_actions.post([this] { Flush(); });
    else
        Flush();
}

void CViewReloadGate::Flush() {
    if (Held()) return;  // the hold's own release carries it out
    const Pending pending = m_pending;
    m_pending = Pending::None;
    if (pending == Pending::None) return;
    // The grids still show the project as it was: they go first, then the project as it is
    // now is shown (unless the last request only emptied the view, as at exit).
    if (m_actions.clear) m_actions.clear();
    if (pending == Pending::Rebuilt && m_actions.rebuild) m_actions.rebuild();
}

}  // namespace talvo::grid
