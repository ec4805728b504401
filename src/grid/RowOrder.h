#pragma once
// The order in which the grid shows the table's rows, and how it follows
// the table: "view rows" count rows as shown, "table rows" are the table's
// visible row indices (the table's own row filter already restricts them).
// Rows are sorted by their sort fields, nulls first, equal keys in table
// order, so a reload puts every row where it was.
//
// The order only keeps state and answers; whoever owns it decides when to
// follow the table and tells the views what changed.

#include "grid/SortKey.h"

#include <vector>

namespace orvane::store {
class ActivityTable;
}

namespace orvane::grid {

// One field of the sort, in rank order. An unbound field (-1) sorts nothing.
struct SortField {
    int fieldIndex = -1;
    bool descending = false;
    bool operator==(const SortField&) const = default;
};

class RowOrder {
public:
    // Takes every row of the table (none for nullptr) in the order of `sort`.
    // The table must outlive the order or the next reset.
    void reset(const store::ActivityTable* table, std::vector<SortField> sort);

    // What following a change of the table did to the rows shown.
    enum class Followed {
        Appended,  // the rows were added at the end, as they are (unsorted)
        InPlace,   // the row's keys were refreshed, it kept its place
        Reordered, // rows took their sort places
        Lost,      // the order cannot follow the change: nothing done, reset
    };
    // Takes in table rows first..last that the table has just delivered.
    // Rows that are not the next ones are Lost.
    Followed addFetched(int first, int last);
    // Follows a change to one table row's values. With keepPlace (or an
    // unsorted view) the row stays where it is. A row not shown, or earlier
    // in-place refreshes that may have left rows out of order, are Lost.
    Followed refreshPosted(int tableRow, bool keepPlace);

    // Whether re-read cells of the given fields (sorted indices) leave the
    // order as it is: the same rows in the same places, sorted as `sort`
    // says, and none of the fields is sorted.
    bool survivesReread(const std::vector<int>& changedFields, const std::vector<SortField>& sort) const;

    int size() const { return int(m_order.size()); }
    bool isSorted() const { return !m_sort.empty(); }
    // Table row shown at a view row, or -1.
    int tableRow(int viewRow) const { return viewRow >= 0 && viewRow < size() ? m_order[size_t(viewRow)] : -1; }
    // View row of a table row, or -1.
    int viewRowOf(int tableRow) const
    {
        return tableRow >= 0 && tableRow < int(m_inverse.size()) ? m_inverse[size_t(tableRow)] : -1;
    }
    // Every table row shown, in view order.
    const std::vector<int>& tableRows() const { return m_order; }

private:
    void fillKeys(int firstTableRow, int lastTableRow);
    bool lessThan(int tableRowA, int tableRowB) const;
    void sortRows();
    void rebuildInverse();

    const store::ActivityTable* m_table = nullptr;
    std::vector<SortField> m_sort;
    std::vector<int> m_order;                 // view row -> table row
    std::vector<int> m_inverse;               // table row -> view row
    std::vector<std::vector<SortKey>> m_keys; // per sort field, per table row
    bool m_stale = false;                     // rows refreshed in place may be out of order
};

} // namespace orvane::grid
