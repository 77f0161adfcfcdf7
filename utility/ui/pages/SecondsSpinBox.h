#pragma once
// The seconds box of a motor time: an edit with up and down arrows that takes any digits
// while typing; the page clamps the value to 0-240 and shows the clamped value.
#include <QSpinBox>

namespace talvo {

class CSecondsSpinBox : public QSpinBox {
    Q_OBJECT
public:
    explicit CSecondsSpinBox(QWidget* parent = nullptr);

    // The text of the edit part, as typed.
    QString EditText() const;
    void SetEditText(const QString& text);

protected:
    QValidator::State validate(QString& text, int& pos) const override;
    int valueFromText(const QString& text) const override;
};

} // namespace talvo
