#pragma once
// The network page: MAC address, management port and IPv4 settings of the controller, and
// reporting to a web monitoring server, each section with apply and cancel. The decisions
// are CNetworkForm's; this class shows its state and forwards input.
#include <QPixmap>
#include <QWidget>
#include <memory>

#include "utility/config/NetworkForm.h"
#include "utility/config/PendingEdits.h"

namespace Ui {
class TabPageNETWORK;
}

namespace talvo {

class CIpv4Edit;

// The web-monitoring status images, drawn here: 315 not reporting, 316 waiting, 317 reporting.
QPixmap StatusImage(int id);

class CTabPageNETWORK : public QWidget, public IPendingEdits {
    Q_OBJECT
public:
    explicit CTabPageNETWORK(CDunvelProc& session, QWidget* parent = nullptr);
    ~CTabPageNETWORK() override;

    void ShowRecord(NetworkPart part = NetworkPart::All);
    void ApplyLanguage();

    CNetworkForm& Form() { return m_form; }
    // The image id the status icon shows (315 or 317).
    int StatusImageId() const { return m_statusImage; }

    // IPendingEdits: what is typed but not applied, in either section.
    std::vector<std::string> PendingSections() override;
    bool ApplyPending() override;
    void DiscardPending() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ShowAddresses();
    void ShowWeb();
    void ReadAddresses();
    void ReadWeb();
    bool ApplyAddresses();
    bool ApplyWeb();
    static void ShowAddress(CIpv4Edit* edit, const AddressView& view);
    static void ReadAddress(const CIpv4Edit* edit, AddressView& view);

    std::unique_ptr<Ui::TabPageNETWORK> m_ui;
    CNetworkForm m_form;
    int m_statusImage = 315;
    bool m_filling = false;
};

} // namespace talvo
