#include "logedit/TFormAct2Log.h"

#include "logedit/BulkCommands.h"
#include "logedit/DialogFrame.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QSpinBox>
#include <QStyle>
#include <QLayout>

#include <algorithm>

namespace orvane::logedit {

namespace {

constexpr int kBoxHeight = 24;

// Where the blanks of a radio button's caption start, from its left edge.
int blanksStart(const QRadioButton* button, const QString& captionBefore)
{
    const QStyle* style = button->style();
    const int indicator = style->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, nullptr, button)
                          + style->pixelMetric(QStyle::PM_RadioButtonLabelSpacing, nullptr, button);
    return indicator + button->fontMetrics().horizontalAdvance(captionBefore);
}

} // namespace

TFormAct2Log::TFormAct2Log(QWidget* parent)
    : FixedDialog({.escapeCancels = false, .closeBox = false, .enterPressesFocusedCancel = true}, parent)
{
    setObjectName(QStringLiteral("TFormAct2Log"));
    setWindowTitle(QStringLiteral("Log & Description"));

    RadioButton1 = new QRadioButton(QStringLiteral("Description to Log #"), this);
    RadioButton1->setObjectName(QStringLiteral("RadioButton1"));
    RadioButton1->setChecked(true);
    SpinEdit1 = newLogNumberBox(this);
    SpinEdit1->setObjectName(QStringLiteral("SpinEdit1"));
    SpinEdit1->setFixedSize(56, kBoxHeight);
    auto* descriptionToLog = new QHBoxLayout;
    descriptionToLog->setSpacing(3);
    descriptionToLog->addWidget(RadioButton1);
    descriptionToLog->addWidget(SpinEdit1);
    descriptionToLog->addStretch(1);

    // The second caption leaves 17 blanks between "#" and "to"; the number
    // box sits over them, laid out inside the radio button.
    RadioButton2 = new QRadioButton(
        QStringLiteral("Log #") + QString(17, QLatin1Char(' ')) + QStringLiteral("to Description"), this);
    RadioButton2->setObjectName(QStringLiteral("RadioButton2"));
    SpinEdit2 = newLogNumberBox(RadioButton2);
    SpinEdit2->setObjectName(QStringLiteral("SpinEdit2"));
    const int blanksWidth = RadioButton2->fontMetrics().horizontalAdvance(QString(16, QLatin1Char(' ')));
    SpinEdit2->setFixedSize(std::max(blanksWidth, 40), kBoxHeight);
    auto* overBlanks = new QHBoxLayout(RadioButton2);
    overBlanks->setContentsMargins(blanksStart(RadioButton2, QStringLiteral("Log # ")), 0, 0, 0);
    overBlanks->addWidget(SpinEdit2);
    overBlanks->addStretch(1);
    RadioButton2->setFixedSize(RadioButton2->sizeHint().width(), kBoxHeight);

    QHBoxLayout* buttons = newButtonRow({QStringLiteral("Ok"), QStringLiteral("OkBtn"), QStringLiteral("CancelBtn"),
                                         QSize(81, 26), 18, Qt::AlignHCenter});

    layOutColumn({16, 12, 16, 14}, {new QLabel(QStringLiteral("Use this dialog to copy"), this), 13, descriptionToLog,
                                    12, RadioButton2, 18, buttons});

    setFixedSize(std::max(layout()->sizeHint().width(), 246), 156);
}

ColumnCopy TFormAct2Log::copy() const
{
    if (RadioButton2->isChecked())
        return logToDescriptionCopy(logNumberOf(SpinEdit2));
    return descriptionToLogCopy(logNumberOf(SpinEdit1));
}

} // namespace orvane::logedit
