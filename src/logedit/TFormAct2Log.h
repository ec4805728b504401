#pragma once
// "Log & Description": copies the description into a log line or a log line
// into the description. Created once and reused, so it keeps its choice. It
// has no cancel key and no close box: it ends only through its buttons.

#include "common/FixedDialog.h"
#include "logedit/BulkCommands.h"

class QRadioButton;
class QSpinBox;

namespace orvane::logedit {

class TFormAct2Log : public FixedDialog {
    Q_OBJECT
public:
    explicit TFormAct2Log(QWidget* parent = nullptr);

    ColumnCopy copy() const;

private:
    QRadioButton* RadioButton1 = nullptr; // "Description to Log #"
    QSpinBox* SpinEdit1 = nullptr;        // its log number
    QRadioButton* RadioButton2 = nullptr; // "Log #  ...  to Description"
    QSpinBox* SpinEdit2 = nullptr;        // its log number, over the blanks
};

} // namespace orvane::logedit
