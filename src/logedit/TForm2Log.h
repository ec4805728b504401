#pragma once
// "Log# X => Log# Y": asks for the source and the target log number of the
// log-to-log copy. Created once and reused, so it keeps its numbers. It has
// no cancel key and no close box: it ends only through its buttons.

#include "common/FixedDialog.h"
#include "logedit/BulkCommands.h"

class QSpinBox;

namespace orvane::logedit {

class TForm2Log : public FixedDialog {
    Q_OBJECT
public:
    explicit TForm2Log(QWidget* parent = nullptr);

    // The statement the dialog's choice stands for (without a WHERE).
    // Throws OrvaneError when a number box names no log number.
    ColumnCopy copy() const;

private:
    QSpinBox* SpinEdit1 = nullptr; // from: source log number X
    QSpinBox* SpinEdit2 = nullptr; // to: target log number Y
};

} // namespace orvane::logedit
