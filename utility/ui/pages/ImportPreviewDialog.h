#pragma once
// Shows, field by field, what importing a settings file would change on the connected
// controller, and asks for confirmation. For a file from another controller the MAC address
// is never copied; the IP address only when the operator ticks the box, which recomputes
// the list.
#include <QDialog>
#include <memory>

#include "utility/config/ConfigBackup.h"

namespace Ui {
class ImportPreviewDialog;
}

namespace talvo {

class CImportPreviewDialog : public QDialog {
    Q_OBJECT
public:
    CImportPreviewDialog(const SettingsRecord& current, const ControllerInfo& info, const BackupFile& file,
                         const QString& fileName, QWidget* parent = nullptr);
    ~CImportPreviewDialog() override;

    // The plan for the current state of the IP box.
    const ImportPlan& Plan() const { return m_plan; }
    bool CopyIp() const;
    void ApplyLanguage();

private:
    void Rebuild();

    std::unique_ptr<Ui::ImportPreviewDialog> m_ui;
    SettingsRecord m_current;
    ControllerInfo m_info;
    BackupFile m_file;
    QString m_fileName;
    ImportPlan m_plan;
};

} // namespace talvo
