/*
 * Binds the network page's widgets to a CNetworkForm in two sections, addresses and web
 * monitoring. Before any form decision, each section is read from its boxes into the form, and
 * afterwards it is shown back from the form. Apply buttons ask the form to apply a section and
 * show its refusal; cancel buttons show the section from the record again. The m_filling flag
 * marks when the page itself is writing the widgets. The page also implements IPendingEdits,
 * applying or discarding both sections together, and draws the status image used beside the host
 * box.
 */
#include "utility/ui/pages/TabPageNETWORK.h"

#include <QCheckBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QSpinBox>

#include "common/qt/FormTexts.h"
#include "ui_TabPageNETWORK.h"
#include "utility/ui/pages/Ipv4Edit.h"
#include "utility/ui/pages/PageTexts.h"
#include "utility/ui/pages/DigitsSpinBox.h"

namespace talvo {

// Draws a 16 by 16 pixel disc with a darker outline and a translucent white highlight: green for
// 317, amber for 316 and grey for any other id.
QPixmap StatusImage(int id) {
    QColor fill = id == 317 ? QColor(40, 170, 60) : id == 316 ? QColor(235, 180, 20) : QColor(150, 150, 150);
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(fill.darker(150), 1));
    painter.setBrush(fill);
    painter.drawEllipse(QRectF(2.5, 2.5, 11, 11));
    painter.setBrush(QColor(255, 255, 255, 110));
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QRectF(5, 4.5, 5, 3.5));
    return pixmap;
}

namespace {
// Returns the i-th of the six MAC boxes in address order; i must be 0 to 5.
QLineEdit* MacEdit(Ui::TabPageNETWORK& ui, size_t i) {
    QLineEdit* edits[6] = {ui.IDC_SYSETH_EDIT_MAC1, ui.IDC_SYSETH_EDIT_MAC2, ui.IDC_SYSETH_EDIT_MAC3,
                           ui.IDC_SYSETH_EDIT_MAC4, ui.IDC_SYSETH_EDIT_MAC5, ui.IDC_SYSETH_EDIT_MAC6};
    return edits[i];
}
} // namespace

CTabPageNETWORK::CTabPageNETWORK(CDunvelProc& session, QWidget* parent)
    : QWidget(parent), m_ui(std::make_unique<Ui::TabPageNETWORK>()), m_form(session) {
    m_ui->setupUi(this);
    // Each MAC box takes at most two hex digits, and a lowercase edit is replaced by its uppercase
    // form; textEdited fires only for user edits, so the setText does not trigger it again.
    static const QRegularExpression kHexPair(QStringLiteral("^[0-9A-Fa-f]{0,2}$"));
    for (size_t i = 0; i < 6; ++i) {
        QLineEdit* edit = MacEdit(*m_ui, i);
        edit->setValidator(new QRegularExpressionValidator(kHexPair, edit));
        connect(edit, &QLineEdit::textEdited, edit, [edit](const QString& text) {
            if (text != text.toUpper()) edit->setText(text.toUpper());
        });
    }
    // The port box is watched for focus loss, which eventFilter handles.
    m_ui->IDC_SYSETH_SPIN_CTRLPORT->installEventFilter(this);
    // The controller's own part of the MAC address cannot be changed here, and looks so.
    for (size_t i = 0; i < 3; ++i) {
        QLineEdit* edit = MacEdit(*m_ui, i);
        edit->setReadOnly(true);
        QPalette palette = edit->palette();
        palette.setColor(QPalette::Base, palette.color(QPalette::Window));
        edit->setPalette(palette);
    }
    // The host box holds what the record holds: a 59-byte host and ":65535".
    m_ui->IDC_WEBMAN_EDIT_HOST->setMaxLength(static_cast<int>(CNetworkForm::kMaxHostBoxText));
    // Both icons get the reporting image but stay hidden; ShowRecord later changes only the host
    // icon's image.
    m_ui->IDC_WEBMAN_ICON_HOST->setPixmap(StatusImage(317));
    m_ui->IDC_WEBMAN_ICON_URL->setPixmap(StatusImage(317));
    m_ui->IDC_WEBMAN_ICON_HOST->hide();
    m_ui->IDC_WEBMAN_ICON_URL->hide();

    // Switching the DHCP or DNS mode first reads every box, so typed addresses reach the form
    // before it decides, and then shows the form's result. Both buttons of a pair share one
    // handler, and the mode is read from the first button.
    auto addressMode = [this] {
        if (m_filling) return;
        ReadAddresses();
        m_form.dhcp = m_ui->IDC_IPCONF_RADIO_DHCP1->isChecked();
        m_form.OnDhcpClicked();
        ShowAddresses();
    };
    connect(m_ui->IDC_IPCONF_RADIO_DHCP1, &QRadioButton::clicked, this, addressMode);
    connect(m_ui->IDC_IPCONF_RADIO_DHCP0, &QRadioButton::clicked, this, addressMode);
    auto dnsMode = [this] {
        if (m_filling) return;
        ReadAddresses();
        m_form.autoDns = m_ui->IDC_IPCONF_RADIO_AUTODNS1->isChecked();
        m_form.OnAutoDnsClicked();
        ShowAddresses();
    };
    connect(m_ui->IDC_IPCONF_RADIO_AUTODNS1, &QRadioButton::clicked, this, dnsMode);
    connect(m_ui->IDC_IPCONF_RADIO_AUTODNS0, &QRadioButton::clicked, this, dnsMode);
    connect(m_ui->IDC_IPCONF_BUTTON_OK, &QPushButton::clicked, this, [this] { ApplyAddresses(); });
    // Cancel shows only its own section from the record again, dropping what was typed there.
    connect(m_ui->IDC_IPCONF_BUTTON_CANCEL, &QPushButton::clicked, this,
            [this] { ShowRecord(NetworkPart::Addresses); });
    connect(m_ui->IDC_WEBMAN_CHECK_ENABLE, &QCheckBox::clicked, this, [this] {
        ReadWeb(); // what is typed stays typed
        m_form.OnWebCheckClicked();
        ShowWeb();
    });
    connect(m_ui->IDC_WEBMAN_BUTTON_OK, &QPushButton::clicked, this, [this] { ApplyWeb(); });
    connect(m_ui->IDC_WEBMAN_BUTTON_CANCEL, &QPushButton::clicked, this,
            [this] { ShowRecord(NetworkPart::WebMonitoring); });
}

CTabPageNETWORK::~CTabPageNETWORK() = default;

void CTabPageNETWORK::ShowRecord(NetworkPart part) {
    m_form.ShowRecord(part);
    if (part == NetworkPart::All || part == NetworkPart::Addresses) ShowAddresses();
    if (part == NetworkPart::All || part == NetworkPart::WebMonitoring) ShowWeb();
    // Only an explicit StatusIcon request changes the image; All leaves it as it was. Reporting
    // maps to 317, and any other state maps to 315.
    if (part == NetworkPart::StatusIcon) {
        // The icon keeps its place beside the host box but stays hidden, as the page always did.
        m_statusImage = m_form.statusIcon == StatusIcon::Reporting ? 317 : 315;
        m_ui->IDC_WEBMAN_ICON_HOST->setPixmap(StatusImage(m_statusImage));
    }
}

void CTabPageNETWORK::ShowAddress(CIpv4Edit* edit, const AddressView& view) {
    edit->setText(ToQt(view.text));
    edit->setEnabled(view.enabled);
}

void CTabPageNETWORK::ReadAddress(const CIpv4Edit* edit, AddressView& view) {
    // A disabled box is not read, so the form keeps its text; an enabled box is read with
    // surrounding spaces trimmed.
    if (!view.enabled) return; // a disabled box shows the controller's current address
    view.text = FromQt(edit->text().trimmed());
}

void CTabPageNETWORK::ReadWeb() {
    m_form.webEnabled = m_ui->IDC_WEBMAN_CHECK_ENABLE->isChecked();
    // The web texts are taken exactly as typed, without trimming.
    m_form.host = FromQt(m_ui->IDC_WEBMAN_EDIT_HOST->text());
    m_form.path = FromQt(m_ui->IDC_WEBMAN_EDIT_URL->text());
    m_form.index = FromQt(m_ui->IDC_WEBMAN_EDIT_INDEX->text());
}

bool CTabPageNETWORK::ApplyAddresses() {
    ReadAddresses();
    std::optional<PageMessage> refusal = m_form.OnApplyAddresses();
    // A refused value stays in its box to be corrected; an applied section shows the record.
    if (!refusal) ShowAddresses();
    // An empty refusal shows nothing.
    ShowPageMessage(this, refusal);
    return !refusal;
}

bool CTabPageNETWORK::ApplyWeb() {
    ReadWeb();
    std::optional<PageMessage> refusal = m_form.OnApplyWebMonitoring();
    if (!refusal) ShowWeb();
    ShowPageMessage(this, refusal);
    return !refusal;
}

// Both sections are read first, so the form compares what is in the boxes now.
std::vector<std::string> CTabPageNETWORK::PendingSections() {
    ReadAddresses();
    ReadWeb();
    return m_form.PendingSections();
}

bool CTabPageNETWORK::ApplyPending() {
    ReadAddresses();
    ReadWeb();
    // The web section is tried only after the addresses were applied; a refusal stops here, and
    // its message has already been shown.
    if (m_form.AddressesPending() && !ApplyAddresses()) return false;
    if (m_form.WebMonitoringPending() && !ApplyWeb()) return false;
    return true;
}

void CTabPageNETWORK::DiscardPending() {
    // Both editable sections are shown from the record again; the status image is left alone.
    ShowRecord(NetworkPart::Addresses);
    ShowRecord(NetworkPart::WebMonitoring);
}

void CTabPageNETWORK::ReadAddresses() {
    for (size_t i = 0; i < 6; ++i)
        m_form.mac[i] = FromQt(MacEdit(*m_ui, i)->text());
    m_form.port = m_ui->IDC_SYSETH_SPIN_CTRLPORT->value();
    ReadAddress(m_ui->IDC_IPCONF_IPADDR, m_form.ip);
    ReadAddress(m_ui->IDC_IPCONF_SUBNET, m_form.subnetMask);
    ReadAddress(m_ui->IDC_IPCONF_GATEWAY, m_form.gateway);
    ReadAddress(m_ui->IDC_IPCONF_DNS1, m_form.preferredDns);
    ReadAddress(m_ui->IDC_IPCONF_DNS2, m_form.alternateDns);
}

void CTabPageNETWORK::ShowAddresses() {
    m_filling = true;
    for (size_t i = 0; i < 6; ++i)
        MacEdit(*m_ui, i)->setText(ToQt(m_form.mac[i]));
    m_ui->IDC_SYSETH_SPIN_CTRLPORT->setValue(m_form.port);
    (m_form.dhcp ? m_ui->IDC_IPCONF_RADIO_DHCP1 : m_ui->IDC_IPCONF_RADIO_DHCP0)->setChecked(true);
    (m_form.autoDns ? m_ui->IDC_IPCONF_RADIO_AUTODNS1 : m_ui->IDC_IPCONF_RADIO_AUTODNS0)->setChecked(true);
    // Only the automatic DNS button is enabled or disabled, as the form says.
    m_ui->IDC_IPCONF_RADIO_AUTODNS1->setEnabled(m_form.autoDnsEnabled);
    ShowAddress(m_ui->IDC_IPCONF_IPADDR, m_form.ip);
    ShowAddress(m_ui->IDC_IPCONF_SUBNET, m_form.subnetMask);
    ShowAddress(m_ui->IDC_IPCONF_GATEWAY, m_form.gateway);
    ShowAddress(m_ui->IDC_IPCONF_DNS1, m_form.preferredDns);
    ShowAddress(m_ui->IDC_IPCONF_DNS2, m_form.alternateDns);
    m_filling = false;
}

void CTabPageNETWORK::ShowWeb() {
    m_filling = true;
    m_ui->IDC_WEBMAN_CHECK_ENABLE->setChecked(m_form.webEnabled);
    m_ui->IDC_WEBMAN_EDIT_HOST->setText(ToQt(m_form.host));
    m_ui->IDC_WEBMAN_EDIT_URL->setText(ToQt(m_form.path));
    m_ui->IDC_WEBMAN_EDIT_INDEX->setText(ToQt(m_form.index));
    // The enabled state follows the check box as just set, and the check box itself always stays
    // enabled.
    const bool on = m_ui->IDC_WEBMAN_CHECK_ENABLE->isChecked();
    for (QWidget* w :
         {static_cast<QWidget*>(m_ui->IDC_WEBMAN_STATIC_SETTING), static_cast<QWidget*>(m_ui->IDC_WEBMAN_STATIC_HOST),
          static_cast<QWidget*>(m_ui->IDC_WEBMAN_STATIC_URL), static_cast<QWidget*>(m_ui->IDC_WEBMAN_STATIC_INDEX),
          static_cast<QWidget*>(m_ui->IDC_WEBMAN_EDIT_HOST), static_cast<QWidget*>(m_ui->IDC_WEBMAN_EDIT_URL),
          static_cast<QWidget*>(m_ui->IDC_WEBMAN_EDIT_INDEX)})
        w->setEnabled(on);
    m_filling = false;
}

bool CTabPageNETWORK::eventFilter(QObject* watched, QEvent* event) {
    // When the port box loses focus, its full text goes to the form, which settles the port, and
    // the box then shows that port. The event is passed on, not consumed.
    if (watched == m_ui->IDC_SYSETH_SPIN_CTRLPORT && event->type() == QEvent::FocusOut) {
        m_form.OnPortLeft(FromQt(m_ui->IDC_SYSETH_SPIN_CTRLPORT->text()));
        m_ui->IDC_SYSETH_SPIN_CTRLPORT->setValue(m_form.port);
    }
    return QWidget::eventFilter(watched, event);
}

void CTabPageNETWORK::ApplyLanguage() {
    qt::ApplyFormTexts(this);
}

} // namespace talvo
