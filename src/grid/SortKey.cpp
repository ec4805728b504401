#include "grid/SortKey.h"

#include "store/ActivityTable.h"
#include "store/PackedRow.h"

#include <QDateTime>
#include <QVariant>

namespace orvane::grid {

using store::FieldKind;

namespace {

SortKey sortKeyOfValue(const QVariant& value, FieldKind kind)
{
    SortKey key;
    if (value.isNull())
        return key;
    key.null = false;
    switch (kind) {
    case FieldKind::Text:
        key.text = value.toString();
        key.folded = key.text.toCaseFolded();
        break;
    case FieldKind::Number: key.number = value.toDouble(); break;
    case FieldKind::Date: key.number = double(value.toDateTime().toMSecsSinceEpoch()); break;
    case FieldKind::Boolean: key.number = value.toBool() ? 1 : 0; break;
    }
    return key;
}

} // namespace

// Numbers and marks are taken as they are and dates through the table's
// cache of their instants, without making a QVariant; a cell whose type is
// not its field's goes the long way through its value.
SortKey sortKeyOf(const store::ActivityTable& table, const store::CellView& cell, int fieldIndex, FieldKind kind)
{
    using Type = store::CellView::Type;
    SortKey key;
    switch (cell.type) {
    case Type::Null: return key;
    case Type::Number:
        if (kind != FieldKind::Number)
            break;
        key.null = false;
        key.number = cell.number;
        return key;
    case Type::Boolean:
        if (kind != FieldKind::Boolean)
            break;
        key.null = false;
        key.number = cell.flag ? 1 : 0;
        return key;
    case Type::Date:
        if (kind != FieldKind::Date)
            break;
        key.null = false;
        key.number = double(table.dateMsecs(cell.packedDate));
        return key;
    case Type::Text:
        if (kind != FieldKind::Text)
            break;
        key.null = false;
        key.text = QString::fromUtf8(cell.text);
        key.folded = key.text.toCaseFolded();
        return key;
    }
    return sortKeyOfValue(table.valueOf(cell, fieldIndex), kind);
}

int compareSortKeys(const SortKey& a, const SortKey& b, bool isText)
{
    if (a.null || b.null)
        return int(b.null) - int(a.null);
    if (isText) {
        int c = QString::compare(a.folded, b.folded, Qt::CaseSensitive);
        if (c == 0)
            c = QString::compare(a.text, b.text, Qt::CaseSensitive);
        return c;
    }
    return a.number < b.number ? -1 : (a.number > b.number ? 1 : 0);
}

} // namespace orvane::grid
