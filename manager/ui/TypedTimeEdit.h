#pragma once
// A time field ("HH:MM:SS") that takes a time typed as written, "22:00:00" included: digits
// overwrite from the cursor and a colon moves on (dialogs::TypeIntoTime decides); the arrows
// and the up-down buttons step the field under the cursor as in any time field.
#include <QTimeEdit>

namespace talvo::ui {

class CTypedTimeEdit : public QTimeEdit {
    Q_OBJECT
public:
    explicit CTypedTimeEdit(QWidget* parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

}  // namespace talvo::ui
