#include "logedit/BulkCommands.h"

#include "common/Errors.h"
#include "common/ScopeExit.h"
#include "logedit/MultiLogLines.h"
#include "store/ActivityLayout.h"
#include "store/ActivityStore.h"
#include "store/Statement.h"

#include <optional>
#include <vector>

namespace orvane::logedit {

QString log2LogStatement(const QString& x, const QString& y)
{
    return ColumnCopy{QStringLiteral("Log#") + x, QStringLiteral("Log#") + y}.statement();
}

QString descriptionToLogStatement(const QString& n)
{
    return ColumnCopy{QStringLiteral("Description"), QStringLiteral("Log#") + n}.statement();
}

QString logToDescriptionStatement(const QString& n)
{
    return ColumnCopy{QStringLiteral("Log#") + n, QStringLiteral("Description")}.statement();
}

QString dataToLogStatement(const QString& field, const QString& n)
{
    return ColumnCopy{field, QStringLiteral("Log#") + n}.statement();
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

QString log2LogStatement(int x, int y) { return log2LogCopy(x, y).statement(); }

QString descriptionToLogStatement(int n) { return descriptionToLogCopy(n).statement(); }

QString logToDescriptionStatement(int n) { return logToDescriptionCopy(n).statement(); }

QString dataToLogStatement(const QString& field, int n) { return dataToLogCopy(field, n).statement(); }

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

QString ColumnCopy::statement() const
{
    return QStringLiteral("UPDATE [P3Data] SET [") + target + QStringLiteral("] = [") + source + QStringLiteral("]");
}

QString ColumnCopy::feedback(int rowsChanged) const
{
    return source + QStringLiteral(" => ") + target
           + (rowsChanged == 1 ? QStringLiteral(": 1 row") : QStringLiteral(": %1 rows").arg(rowsChanged));
}

namespace {

QString logField(int n) { return QStringLiteral("Log#") + QString::number(n); }

const QString kDescription = QStringLiteral("Description");

} // namespace

ColumnCopy log2LogCopy(int x, int y) { return {logField(x), logField(y)}; }
ColumnCopy descriptionToLogCopy(int n) { return {kDescription, logField(n)}; }
ColumnCopy logToDescriptionCopy(int n) { return {logField(n), kDescription}; }
ColumnCopy dataToLogCopy(const QString& field, int n) { return {field, logField(n)}; }

} // namespace orvane::logedit
