#pragma once
// What the shared-server file dialog decides, in its four modes (new, open, save as,
// delete): the server's list as rows, the button's text, what confirming does with the typed
// name, and the rules for deleting the open project. The dialog shows the rows and forwards
// clicks; list and delete results arrive later on the dispatcher's thread.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "manager/app/ManagerCore.h"

namespace talvo {

struct InetFileRow {
    std::string name;
    std::string date;  // as the server gave it
    std::string size;  // bytes with digit grouping ("1,234,567")
};

// The list reply's items as rows: "name|date|size" with blanks trimmed from each field;
// items with another number of fields, and names that are empty, hold a folder separator or
// a control character, are left out. Sorted by name, ignoring ASCII case.
std::vector<InetFileRow> InetFileRows(const std::vector<std::string>& items);
// A decimal number with groups of three digits separated by ",".
std::string GroupDigits(long long value);
// The three column titles (name, date, size) and the confirm button's text of a mode (156-159).
std::vector<std::string> InetFileColumnTitles();
std::string InetFilesButtonText(int mode);

class IInetFilesView {
public:
    virtual ~IInetFilesView() = default;
    virtual void ShowRows(const std::vector<InetFileRow>& rows) = 0;
    virtual void SetFileName(const std::string& name) = 0;
    // A yes/no question (the key names the box; text holds its message and, after the last
    // line feed, its caption); answer gets true for Yes, once the operator answered.
    virtual void Ask(const std::string& textKey, const std::string& text, std::function<void(bool yes)> answer) = 0;
    // An error box of the language key, owned by the dialog, which stays open.
    virtual void ShowErrorBox(const std::string& textKey) = 0;
    // While the server works on a confirmed name, the confirm button takes no clicks.
    virtual void SetBusy(bool busy) = 0;
    virtual void CloseDialog() = 0;
};

class CInetFilesForm {
public:
    // mode: the command that opened the dialog (156 new, 157 open, 158 save as, 159 delete).
    CInetFilesForm(CManagerCore& core, IInetFilesView& view, int mode);
    ~CInetFilesForm();
    CInetFilesForm(const CInetFilesForm&) = delete;
    CInetFilesForm& operator=(const CInetFilesForm&) = delete;

    int Mode() const { return m_mode; }
    // Asks the server for its list; the rows change only when the server answered with it.
    void FillList();
    // The confirm button with the file-name edit's text. An empty name, or one that names a
    // folder, does nothing; so does a click while the last one is still under way. New and
    // save as ask first when the server already holds the name; open and save as close the
    // dialog only once the project was opened or saved, and otherwise say so while it stays
    // open, with the project that was open still open.
    void Confirm(const std::string& name);
    bool Busy() const { return m_busy; }

    // The server path of a typed name in this mode: "/" + name, with the default extension
    // for new and save as; "" when the name cannot be a server file.
    std::string ServerPath(const std::string& name) const;

private:
    void Delete(const std::string& path);
    void Open(const std::string& path);
    void SaveAs(const std::string& path);
    void New(const std::string& path);
    // Runs then() when the server does not hold the path, or after the operator agreed to
    // replace the file it holds.
    void AskIfTaken(const std::string& path, std::function<void()> then);
    void SetBusy(bool busy);

    CManagerCore& m_core;
    IInetFilesView& m_view;
    const int m_mode;
    bool m_busy = false;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

}  // namespace talvo
