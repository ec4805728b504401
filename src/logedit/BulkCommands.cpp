#include "logedit/BulkCommands.h"

#include "common/Errors.h"
#include "common/ScopeExit.h"
#include "logedit/MultiLogLines.h"
#include "store/ActivityLayout.h"
#include "store/ActivityStore.h"
#include "store/Statement.h"

#include <QRegularExpression>

#include <optional>
#include <vector>

namespace orvane::logedit {

QString log2LogStatement(const QString& x, const QString& y)
{
    return QStringLiteral("UPDATE [P3Data] SET [Log#") + y + QStringLiteral("] = [Log#") + x + QStringLiteral("]");
}

QString descriptionToLogStatement(const QString& n)
{
    return QStringLiteral("UPDATE [P3Data] SET [Log#") + n + QStringLiteral("] = [Description]");
}

QString logToDescriptionStatement(const QString& n)
{
    return QStringLiteral("UPDATE [P3Data] SET [Description] = [Log#") + n + QStringLiteral("]");
}

QString dataToLogStatement(const QString& field, const QString& n)
{
    return QStringLiteral("UPDATE [P3Data] SET [Log#") + n + QStringLiteral("] = [") + field + QStringLiteral("]");
}

int logNumberFromText(const QString& text, const QLocale& locale)
{
    const std::optional<int> number = numberBoxValue(text, locale);
    if (!number || *number < 1 || *number > store::kLogCount)
        throw OrvaneError(QStringLiteral("There is no log column \"Log#%1\": log numbers run from 1 to %2")
                              .arg(text.left(40))
                              .arg(store::kLogCount));
    return *number;
}

QString log2LogStatement(int x, int y)
{
    return log2LogStatement(QString::number(x), QString::number(y));
}

QString descriptionToLogStatement(int n)
{
    return descriptionToLogStatement(QString::number(n));
}

QString logToDescriptionStatement(int n)
{
    return logToDescriptionStatement(QString::number(n));
}

QString dataToLogStatement(const QString& field, int n)
{
    return dataToLogStatement(field, QString::number(n));
}

QString withRowFilter(const QString& statement, const store::ActivityTable& table)
{
    if (!table.filtered())
        return statement;
    return statement + QStringLiteral(" WHERE ") + table.filter();
}

int runBulkStatement(store::ActivityStore& store, const QString& statement)
{
    store::ActivityTable& table = store.taActivities;
    const QString text = withRowFilter(statement, table);
    // A statement that failed may still have reached the file's rows (or
    // the table's cache may be behind them): the whole table is read again.
    // A failing re-read there must not replace the statement's error.
    ScopeExit requeryAfterFailure([&table] { table.requery(); });
    store::ActivityTable::ColumnReread reread;
    std::optional<std::vector<int>> columnsSet;
    int changed = 0;
    {
        store::UndoRecording recording(store.undo, QStringLiteral("bulk command"));
        store.qLog2Log.setSql(text);
        reread = table.startColumnReread();
        changed = recording.runColumnStatement(
            text, [&store] { return store.qLog2Log.execSQL(); },
            [&reread](const std::vector<int>& columns, const store::Statement& row) { reread.takeRow(columns, row); });
        recording.finish();
        columnsSet = recording.columnsSet();
    }
    requeryAfterFailure.dismiss();
    // The statement can only have set these columns: the re-read takes them
    // alone, from what the statement's own read took when it holds them.
    if (columnsSet)
        table.requeryColumns(*columnsSet, std::move(reread));
    else
        table.requery();
    return changed;
}

QString bulkFeedback(const QString& statement, int rowsChanged)
{
    static const QRegularExpression assignment(QStringLiteral(R"(SET \[([^\]]+)\] = \[([^\]]+)\])"));
    const QRegularExpressionMatch match = assignment.match(statement);
    const QString what = match.hasMatch() ? match.captured(2) + QStringLiteral(" => ") + match.captured(1) : statement;
    return what + (rowsChanged == 1 ? QStringLiteral(": 1 row") : QStringLiteral(": %1 rows").arg(rowsChanged));
}

} // namespace orvane::logedit
