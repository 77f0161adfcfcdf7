#pragma once
// The shared-server settings dialog: host and masked access code, connect and disconnect.
// What a click does is decided by CInetSettingForm; this dialog shows its state and boxes.
#include <QDialog>

#include <memory>

#include "manager/app/InetSettingForm.h"

namespace Ui {
class CDlgInetSetting;
}

namespace talvo::ui {

class CDlgInetSetting : public QDialog, private IInetSettingView {
    Q_OBJECT
public:
    CDlgInetSetting(CManagerCore& core, QWidget* parent = nullptr);
    ~CDlgInetSetting() override;

public slots:
    // The connection changed elsewhere (start-up connect, a request's end).
    void refresh();

private:
    void ShowEnableState(const InetSettingEnable& state) override;
    void ShowErrorBox(const std::string& textKey) override;
    void ShowErrorText(const std::string& textKey, const std::string& text) override;

    std::unique_ptr<Ui::CDlgInetSetting> m_ui;
    std::unique_ptr<CInetSettingForm> m_form;
};

}  // namespace talvo::ui
