#include "grid/RowOrder.h"

#include "store/ActivityTable.h"
#include "store/PackedRow.h"

#include <algorithm>
#include <iterator>
#include <numeric>

namespace orvane::grid {

using store::FieldKind;

namespace {

FieldKind kindOfField(int fieldIndex) { return fieldIndex >= 0 ? store::fieldKind(fieldIndex) : FieldKind::Text; }

// The order of two table rows by their keys. The facts of each sort field
// are looked up once, not at every comparison.
class RowLess {
public:
    RowLess(const std::vector<SortField>& sort, const std::vector<std::vector<SortKey>>& keys)
    {
        for (size_t k = 0; k < sort.size() && k < keys.size(); ++k)
            m_parts.push_back({&keys[k], kindOfField(sort[k].fieldIndex) == FieldKind::Text, sort[k].descending});
    }
    bool operator()(int a, int b) const
    {
        for (const Part& p : m_parts) {
            const int cmp = compareSortKeys((*p.keys)[size_t(a)], (*p.keys)[size_t(b)], p.text);
            if (cmp != 0)
                return p.descending ? cmp > 0 : cmp < 0;
        }
        return a < b; // equal keys keep the table order
    }

private:
    struct Part {
        const std::vector<SortKey>* keys;
        bool text;
        bool descending;
    };
    std::vector<Part> m_parts;
};

} // namespace

void RowOrder::reset(const store::ActivityTable* table, std::vector<SortField> sort)
{
    m_table = table;
    m_sort = std::move(sort);
    m_stale = false;
    m_order.clear();
    m_keys.clear();
    if (m_table) {
        const int n = m_table->rowCount();
        m_order.resize(size_t(n));
        std::iota(m_order.begin(), m_order.end(), 0);
        if (n > 0)
            fillKeys(0, n - 1);
        sortRows();
    }
    rebuildInverse();
}

RowOrder::Followed RowOrder::addFetched(int first, int last)
{
    if (!m_table || first != size())
        return Followed::Lost;
    fillKeys(first, last);
    const size_t oldSize = m_order.size();
    for (int row = first; row <= last; ++row)
        m_order.push_back(row);
    if (!isSorted()) {
        rebuildInverse();
        return Followed::Appended;
    }
    // Sort the new rows alone, then merge them into the sorted ones.
    const RowLess less(m_sort, m_keys);
    std::sort(m_order.begin() + qsizetype(oldSize), m_order.end(), less);
    std::inplace_merge(m_order.begin(), m_order.begin() + qsizetype(oldSize), m_order.end(), less);
    rebuildInverse();
    return Followed::Reordered;
}

RowOrder::Followed RowOrder::refreshPosted(int tableRow, bool keepPlace)
{
    const int viewRow = viewRowOf(tableRow);
    if (viewRow < 0)
        return Followed::Lost;
    if (keepPlace || !isSorted()) {
        fillKeys(tableRow, tableRow);
        m_stale = m_stale || isSorted();
        return Followed::InPlace;
    }
    if (m_stale)
        return Followed::Lost;
    // The row takes its place in the order again, as a reload of every row
    // would put it.
    fillKeys(tableRow, tableRow);
    m_order.erase(m_order.begin() + viewRow);
    m_order.insert(std::lower_bound(m_order.begin(), m_order.end(), tableRow, RowLess(m_sort, m_keys)), tableRow);
    rebuildInverse();
    return Followed::Reordered;
}

bool RowOrder::survivesReread(const std::vector<int>& changedFields, const std::vector<SortField>& sort) const
{
    if (changedFields.empty() || m_stale || !m_table || m_order.size() != size_t(m_table->rowCount()) || sort != m_sort)
        return false;
    return std::none_of(m_sort.begin(), m_sort.end(), [&changedFields](const SortField& s) {
        return s.fieldIndex >= 0 && std::binary_search(changedFields.begin(), changedFields.end(), s.fieldIndex);
    });
}

void RowOrder::fillKeys(int firstTableRow, int lastTableRow)
{
    m_keys.resize(m_sort.size());
    for (size_t k = 0; k < m_sort.size(); ++k) {
        const int field = m_sort[k].fieldIndex;
        const FieldKind kind = kindOfField(field);
        std::vector<SortKey>& keys = m_keys[k];
        if (int(keys.size()) <= lastTableRow)
            keys.resize(size_t(lastTableRow) + 1);
        for (int row = firstTableRow; row <= lastTableRow; ++row)
            keys[size_t(row)] = field >= 0 ? sortKeyOf(*m_table, m_table->cell(row, field), field, kind) : SortKey{};
    }
}

void RowOrder::sortRows()
{
    if (isSorted() && m_order.size() > 1)
        std::sort(m_order.begin(), m_order.end(), RowLess(m_sort, m_keys));
}

void RowOrder::rebuildInverse()
{
    const int n = m_table ? m_table->rowCount() : 0;
    m_inverse.assign(size_t(n), -1);
    for (int v = 0; v < int(m_order.size()); ++v) {
        const int row = m_order[size_t(v)];
        if (row >= n)
            continue;
        Q_ASSERT(m_inverse[size_t(row)] == -1); // a table row shows at one place at most
        m_inverse[size_t(row)] = v;
    }
}

} // namespace orvane::grid
