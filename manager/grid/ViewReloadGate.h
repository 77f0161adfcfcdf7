#pragma once
// Holds off taking the status grids down while a menu, question or dialog of the grid is open.
// A project reload (the shared-server poll, an upload's result, an open) empties and rebuilds
// the view; the grid's menus and dialogs run their own event loop, so without this the reload
// would delete the grid, its rows and their links under them. While held, the grids stay as
// the operator sees them (links keep running); the reload's last request is remembered and
// carried out when the last hold ends. What the held command then changes in the project it
// finds again by name (see GridTarget), because the reload may have moved or removed it.
#include <functional>

namespace talvo::grid {

class CViewReloadGate {
public:
    struct Actions {
        std::function<void()> clear;    // every tab goes, with its rows and links
        std::function<void()> rebuild;  // one tab per tab of the project
        // Runs a function once the event being handled is done: the request that waited is
        // carried out from there, never inside the handler of the grid it takes away. Empty:
        // at once.
        std::function<void(std::function<void()>)> post;
    };
    explicit CViewReloadGate(Actions actions) : m_actions(std::move(actions)) {}

    // The view is emptied now, or when the last hold ends.
    void Clear();
    // The view is built from the project now (after a Clear), or emptied and built when the
    // last hold ends.
    void Rebuild();

    void Hold() { ++m_holds; }
    // Ends a hold; after the last one the request that waited is carried out (posted).
    void Release();
    bool Held() const { return m_holds > 0; }
    // A reload came while held: the grids no longer show the project as it is.
    bool Stale() const { return m_pending != Pending::None; }

    // A hold for one scope (a menu, a command with its dialogs).
    class Scope {
    public:
        explicit Scope(CViewReloadGate& gate) : m_gate(gate) { m_gate.Hold(); }
        ~Scope() { m_gate.Release(); }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        CViewReloadGate& m_gate;
    };

private:
    enum class Pending { None, Cleared, Rebuilt };
    // Carries out the request that waited, unless a hold came again meanwhile.
    void Flush();

    Actions m_actions;
    int m_holds = 0;
    Pending m_pending = Pending::None;
};

}  // namespace talvo::grid
