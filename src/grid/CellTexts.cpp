#include "grid/CellTexts.h"

#include "store/ActivityTable.h"
#include "store/CopiedValueText.h"
#include "store/PackedRow.h"

#include <cstring>

namespace orvane::grid {

using store::FieldKind;

namespace {

// Texts kept at most, per kind.
constexpr qsizetype kTextCacheLimit = 1 << 16;

} // namespace

QString CellTexts::of(const QVariant& value, FieldKind kind)
{
    // One rule for the grid and for values copied into log lines by statements.
    return store::displayText(value, kind);
}

void CellTexts::followLocale()
{
    if (m_locale != QLocale()) {
        m_locale = QLocale();
        m_dateTexts.clear();
        m_numberTexts.clear();
    }
}

QString CellTexts::textInKeptLocale(const store::ActivityTable& table, const store::CellView& cell, int fieldIndex)
{
    using Type = store::CellView::Type;
    const FieldKind kind = store::fieldKind(fieldIndex);
    if (cell.isNull())
        return QString();
    if (cell.type == Type::Text && kind == FieldKind::Text)
        return QString::fromUtf8(cell.text);
    if ((cell.type == Type::Date && kind == FieldKind::Date)
        || (cell.type == Type::Number && kind == FieldKind::Number))
        return cachedText(table, cell, fieldIndex);
    return of(table.valueOf(cell, fieldIndex), kind);
}

QString CellTexts::cachedText(const store::ActivityTable& table, const store::CellView& cell, int fieldIndex)
{
    const bool isDate = cell.type == store::CellView::Type::Date;
    QHash<qint64, QString>& texts = isDate ? m_dateTexts : m_numberTexts;
    qint64 key = cell.packedDate;
    if (!isDate)
        std::memcpy(&key, &cell.number, sizeof key);
    const auto known = texts.constFind(key);
    if (known != texts.constEnd())
        return *known;
    if (texts.size() >= kTextCacheLimit)
        texts.clear();
    return *texts.insert(key, of(table.valueOf(cell, fieldIndex), store::fieldKind(fieldIndex)));
}

} // namespace orvane::grid
