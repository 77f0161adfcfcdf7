/*
 * Builds the RS-485 extension page from its form and applies language texts on request; it
 * connects no signals.
 */
#include "utility/ui/pages/TabPageEXT485.h"

#include "common/qt/FormTexts.h"
#include "ui_TabPageEXT485.h"
#include "utility/ui/pages/PageTexts.h"

namespace talvo {

CTabPageEXT485::CTabPageEXT485(QWidget* parent) : QWidget(parent), m_ui(std::make_unique<Ui::TabPageEXT485>()) {
    m_ui->setupUi(this);
}

CTabPageEXT485::~CTabPageEXT485() = default;

void CTabPageEXT485::ApplyLanguage() {
    qt::ApplyFormTexts(this);
}

} // namespace talvo
