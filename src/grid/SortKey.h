#pragma once
// A row's value of a sorted field, taken once so that sorting compares plain
// numbers and strings instead of QVariants. The row order and the filter's
// value list both order values by it, so they agree.

#include "store/ActivityLayout.h"

#include <QString>

namespace orvane::store {
class ActivityTable;
struct CellView;
} // namespace orvane::store

namespace orvane::grid {

struct SortKey {
    bool null = true;
    double number = 0;
    QString text;
    QString folded; // text without case, compared first
};

// The key of a cached cell of field `fieldIndex` (of kind `kind`).
SortKey sortKeyOf(const store::ActivityTable& table, const store::CellView& cell, int fieldIndex,
                  store::FieldKind kind);

// Nulls sort first; texts compare without case first, then with it, so
// the order is total and does not depend on the table order.
int compareSortKeys(const SortKey& a, const SortKey& b, bool isText);

} // namespace orvane::grid
