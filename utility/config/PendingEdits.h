#pragma once
// Edits a page keeps until the operator applies them (the network page): before the
// connection ends, the window closes or the page is left, the main form asks whether to
// apply or discard them.
#include <string>
#include <vector>

namespace talvo {

class IPendingEdits {
public:
    virtual ~IPendingEdits() = default;
    // The names of the sections holding edits not yet written; empty when there are none.
    virtual std::vector<std::string> PendingSections() = 0;
    // Writes them; false when a value cannot be stored (the page has said why).
    virtual bool ApplyPending() = 0;
    // Shows the controller's values again.
    virtual void DiscardPending() = 0;
};

} // namespace talvo
