#include "logedit/TFormAD2Log.h"

#include "logedit/BulkCommands.h"
#include "logedit/DialogFrame.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSpinBox>

namespace orvane::logedit {

TFormAD2Log::TFormAD2Log(store::DataFieldList& fieldList, QWidget* parent)
    : FixedDialog({}, parent), m_fields(fieldList)
{
    setObjectName(QStringLiteral("TFormAD2Log"));
    setWindowTitle(QStringLiteral("Activity data => Log X"));

    ComboBox1 = new QComboBox(this);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->setEditable(false);
    ComboBox1->setMaxVisibleItems(20);
    ComboBox1->setFixedHeight(24);
    auto* fieldLabel = new QLabel(QStringLiteral("Select data field to copy from"), this);
    fieldLabel->setBuddy(ComboBox1);

    SpinEdit = newLogNumberBox(this);
    SpinEdit->setObjectName(QStringLiteral("SpinEdit"));
    SpinEdit->setFixedSize(65, 24);
    auto* logLabel = new QLabel(QStringLiteral("Enter log number to copy to"), this);
    logLabel->setBuddy(SpinEdit);
    logLabel->setFixedWidth(180);
    auto* logNumber = new QHBoxLayout;
    logNumber->setSpacing(4);
    logNumber->addWidget(logLabel);
    logNumber->addWidget(SpinEdit);
    logNumber->addStretch(1);

    QHBoxLayout* buttons = newButtonRow({QStringLiteral("OK"), QStringLiteral("OkBtn"), QStringLiteral("CancelBtn"),
                                         QSize(81, 26), 19, Qt::AlignHCenter});

    auto* heading = new QLabel(QStringLiteral("Use this dialog to copy activity data to log"), this);
    layOutColumn({16, 12, 16, 14}, {heading, 13, fieldLabel, 5, ComboBox1, 12, logNumber, 16, buttons});

    setFixedSize(321, 172);
    FillFieldList();
}

void TFormAD2Log::FillFieldList()
{
    m_fields.fill();
    reloadFieldList();
}

void TFormAD2Log::reloadFieldList()
{
    if (m_shownRevision == m_fields.revision())
        return;
    ComboBox1->clear();
    ComboBox1->addItems(m_fields.captions());
    ComboBox1->setCurrentIndex(m_fields.size() > 0 ? m_fields.selected() : -1);
    m_shownRevision = m_fields.revision();
}

void TFormAD2Log::showEvent(QShowEvent* event)
{
    reloadFieldList();
    QDialog::showEvent(event);
}

void TFormAD2Log::done(int result)
{
    // The choice is kept for the next use, as the list's selection.
    if (ComboBox1->currentIndex() >= 0)
        m_fields.setSelected(ComboBox1->currentIndex());
    QDialog::done(result);
}

ColumnCopy TFormAD2Log::copy() const
{
    const int index = ComboBox1->currentIndex();
    const QString field = index >= 0 && index < m_fields.size() ? m_fields.at(index).field() : QString();
    return dataToLogCopy(field, logNumberOf(SpinEdit));
}

} // namespace orvane::logedit
