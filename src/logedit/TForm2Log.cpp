#include "logedit/TForm2Log.h"

#include "logedit/BulkCommands.h"
#include "logedit/DialogFrame.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QSpinBox>

namespace orvane::logedit {

TForm2Log::TForm2Log(QWidget* parent)
    : FixedDialog({.escapeCancels = false, .closeBox = false, .enterPressesFocusedCancel = true}, parent)
{
    setObjectName(QStringLiteral("TForm2Log"));
    setWindowTitle(QStringLiteral("Log# X => Log# Y"));

    SpinEdit1 = newLogNumberBox(this);
    SpinEdit1->setObjectName(QStringLiteral("SpinEdit1"));
    SpinEdit2 = newLogNumberBox(this);
    SpinEdit2->setObjectName(QStringLiteral("SpinEdit2"));
    auto* from = new QLabel(QStringLiteral("from:"), this);
    from->setBuddy(SpinEdit1);
    auto* to = new QLabel(QStringLiteral("to:"), this);
    to->setBuddy(SpinEdit2);
    for (QSpinBox* box : {SpinEdit1, SpinEdit2})
        box->setFixedSize(81, 24);

    // Two columns, the source on the left and the target on the right, each
    // a caption over its number box; the buttons below them.
    auto* numbers = new QGridLayout;
    numbers->setContentsMargins(8, 0, 0, 0);
    numbers->setHorizontalSpacing(31);
    numbers->setVerticalSpacing(5);
    numbers->addWidget(from, 0, 0);
    numbers->addWidget(to, 0, 1);
    numbers->addWidget(SpinEdit1, 1, 0);
    numbers->addWidget(SpinEdit2, 1, 1);
    numbers->setColumnStretch(2, 1);
    QHBoxLayout* buttons = newButtonRow(
        {QStringLiteral("Ok"), QStringLiteral("OkBtn"), QStringLiteral("CancelBtn"), QSize(81, 26), 31, Qt::AlignLeft});
    buttons->setContentsMargins(8, 0, 0, 0);

    layOutColumn({16, 12, 16, 8},
                 {new QLabel(QStringLiteral("Please set log numbers to move"), this), 11, numbers, 16, buttons});

    setFixedSize(242, 134);
}

ColumnCopy TForm2Log::copy() const
{
    const int x = logNumberOf(SpinEdit1);
    return log2LogCopy(x, logNumberOf(SpinEdit2));
}

} // namespace orvane::logedit
