#pragma once
// A number box with up and down arrows that takes any digits while typing: a number above
// its range is not cut off key by key but taken whole, then clamped to the range and shown
// as clamped when the box is left.
#include <QSpinBox>

namespace talvo {

class CDigitsSpinBox : public QSpinBox {
    Q_OBJECT
public:
    explicit CDigitsSpinBox(QWidget* parent = nullptr);

    // The text of the edit part, as typed.
    QString EditText() const;
    void SetEditText(const QString& text);

protected:
    QValidator::State validate(QString& text, int& pos) const override;
    int valueFromText(const QString& text) const override;
};

} // namespace talvo
