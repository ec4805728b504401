#pragma once
// The text a cell shows in the grid, in the user's locale. Dates and numbers
// repeat across rows and their locale form is the costly part, so each
// distinct one is formatted once and kept until the locale changes.

#include "store/ActivityLayout.h"

#include <QHash>
#include <QLocale>
#include <QString>

class QVariant;

namespace orvane::store {
class ActivityTable;
struct CellView;
} // namespace orvane::store

namespace orvane::grid {

class CellTexts {
public:
    // The text of a cached cell of field `fieldIndex` (a field of the table).
    QString text(const store::ActivityTable& table, const store::CellView& cell, int fieldIndex)
    {
        followLocale();
        return textInKeptLocale(table, cell, fieldIndex);
    }
    // The same for many cells at once: followLocale() once, then
    // textInKeptLocale() for each (asking for the locale costs more than
    // finding a kept text).
    void followLocale();
    QString textInKeptLocale(const store::ActivityTable& table, const store::CellView& cell, int fieldIndex);

    // The text the grid shows for a value of a field kind, in the user's
    // locale. Bulk commands use it to copy values "as the grid shows them".
    static QString of(const QVariant& value, store::FieldKind kind);

private:
    QString cachedText(const store::ActivityTable& table, const store::CellView& cell, int fieldIndex);

    QLocale m_locale; // the locale of the texts kept
    // Texts of dates (by their digits) and numbers (by their bits).
    QHash<qint64, QString> m_dateTexts;
    QHash<qint64, QString> m_numberTexts;
};

} // namespace orvane::grid
