#pragma once
// Opening, reading, saving, creating and closing the project file, and the open-file state
// that goes with them. Every edit of the model is followed by SaveProject(), so there is no
// unsaved state. Paths that name a shared-server project ("/name") are handed to the
// shared-project handler. Main thread only.
#include <string>

#include "manager/model/Data.h"
#include "manager/model/ProjectServices.h"

namespace talvo {

class CProjectFile {
public:
    CProjectFile(CData& data, ProjectServices services);

    // Opens the path, or the last-opened file when empty. 1 when the project was opened
    // (or its download started), else 0.
    int OpenProject(const std::string& path = std::string());
    // Reads the model from the path, or from a shared project's temporary copy when empty.
    // A file that cannot be read leaves an empty project open. 1 when the model was read.
    int LoadProject(const std::string& path = std::string());
    // Writes the model to the path (saving under another name), or to the open file when
    // empty. 1 when the file was written.
    int SaveProject(const std::string& path = std::string());
    // Makes the path the open project and writes an empty project to it.
    int NewProject(const std::string& path);
    void CloseProject();
    // Makes the path the open project: temporary copy, status bar, OPENFILE and the schedule
    // timer follow. The open event is logged when the path changes, and always when opening
    // (the project is being opened, possibly again); a save of the open file logs nothing.
    void SetOpenFile(const std::string& path, bool opening = false);
    // 1 when the path equals the open path exactly.
    int IsOpenProject(const std::string& path) const;

    // Stops the poll timer, clears the view and the model, and rebuilds the empty view.
    void ResetToEmpty();
    // Writes the model as a project file to the path; true when written.
    bool WriteModelTo(const std::string& path);

    CData& Data() { return m_data; }
    const ProjectServices& Services() const { return m_services; }

private:
    void LogFileEvent(const char* textKey, const std::string& path);
    // Before the first save over a file that could not be read, keeps its content aside.
    bool ProtectUnreadableFile(const std::string& target);

    CData& m_data;
    ProjectServices m_services;
};

} // namespace talvo
