#include "common/FixedDialog.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QVBoxLayout>

namespace orvane {

namespace {

Qt::WindowFlags flagsFor(const FixedDialog::Keys& keys)
{
    if (keys.closeBox)
        return Qt::Dialog;
    return Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
}

} // namespace

FixedDialog::FixedDialog(Keys keys, QWidget* parent) : QDialog(parent, flagsFor(keys)), m_keys(keys) {}

QHBoxLayout* FixedDialog::newButtonRow(const ButtonRow& row)
{
    auto* ok = new QPushButton(row.okText, this);
    ok->setObjectName(row.okName);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(row.cancelName);
    cancel->setAutoDefault(m_keys.enterPressesFocusedCancel);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* layout = new QHBoxLayout;
    layout->setSpacing(0);
    if (row.alignment & (Qt::AlignHCenter | Qt::AlignRight))
        layout->addStretch(1);
    for (QPushButton* button : {ok, cancel}) {
        button->setFixedSize(row.buttonSize);
        if (button == cancel)
            layout->addSpacing(row.spacing);
        layout->addWidget(button);
    }
    if (row.alignment & (Qt::AlignHCenter | Qt::AlignLeft))
        layout->addStretch(1);
    return layout;
}

void FixedDialog::layOutColumn(const QMargins& margins, std::initializer_list<ColumnItem> items)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(margins);
    column->setSpacing(0);
    for (const ColumnItem& item : items) {
        if (const auto* widget = std::get_if<QWidget*>(&item))
            column->addWidget(*widget);
        else if (const auto* row = std::get_if<QLayout*>(&item))
            column->addLayout(*row);
        else
            column->addSpacing(std::get<int>(item));
    }
    column->addStretch(1);
}

void FixedDialog::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && !m_keys.escapeCancels) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void FixedDialog::closeEvent(QCloseEvent* event)
{
    if (m_keys.closeBox)
        QDialog::closeEvent(event);
    else
        event->ignore();
}

} // namespace orvane
