#include "shell/UserQuestions.h"

#include "shell/WorkbookCommands.h"

#include <QFileDialog>

namespace orvane::shell {

QString DialogQuestions::exportFileName()
{
    if (!m_saveDialog) {
        m_saveDialog = new QFileDialog(m_parent);
        m_saveDialog->setObjectName(QStringLiteral("SaveDialog"));
        m_saveDialog->setAcceptMode(QFileDialog::AcceptSave);
        m_saveDialog->setFileMode(QFileDialog::AnyFile);
        // The file type follows the name's extension; a name without one
        // takes the type of the filter chosen.
        m_saveDialog->setNameFilters(
            {QStringLiteral("Microsoft Excel 97-2003 (*.xls)"), QStringLiteral("Microsoft Excel (*.xlsx)")});
        m_saveDialog->setDefaultSuffix(QStringLiteral("xls"));
        QFileDialog* dialog = m_saveDialog;
        QObject::connect(dialog, &QFileDialog::filterSelected, dialog, [dialog](const QString& filter) {
            dialog->setDefaultSuffix(filter.contains(QLatin1String("*.xlsx")) ? QStringLiteral("xlsx")
                                                                              : QStringLiteral("xls"));
        });
        m_saveDialog->setOption(QFileDialog::DontConfirmOverwrite, true);
    }
    if (m_saveDialog->exec() != QDialog::Accepted || m_saveDialog->selectedFiles().isEmpty())
        return QString();
    return m_saveDialog->selectedFiles().first();
}

QString DialogQuestions::workbookFileName()
{
    return QFileDialog::getOpenFileName(m_parent, QStringLiteral("Get logs from workbook"), QString(),
                                        QStringLiteral("Workbooks (*.xls *.xlsx)"));
}

bool DialogQuestions::confirmWorkbookUpdate(const QStringList& preview,
                                            const std::vector<workbook::CellChange>& changes)
{
    return confirmWorkbookUpdateWithDialog(m_parent, preview, changes);
}

} // namespace orvane::shell
