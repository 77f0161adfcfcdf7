#pragma once
// What the shared-server file dialog decides, in its four modes (new, open, save as,
// delete): the server's list as rows, the button's text, what confirming does with the typed
// name, and the rules for deleting the open project. The dialog shows the rows and forwards
// clicks; list and delete results arrive later on the dispatcher's thread.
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
    // The question box of the language key; true for Yes.
    virtual bool AskYesNo(const std::string& textKey) = 0;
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
    // folder, does nothing.
    void Confirm(const std::string& name);

    // The server path of a typed name in this mode: "/" + name, with the default extension
    // for new and save as; "" when the name cannot be a server file.
    std::string ServerPath(const std::string& name) const;

private:
    void Delete(const std::string& path);

    CManagerCore& m_core;
    IInetFilesView& m_view;
    const int m_mode;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

}  // namespace talvo
