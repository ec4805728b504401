#include "export/CellStyleTable.h"

#include "common/Errors.h"

#include <algorithm>

namespace orvane::exporting {

namespace {

// A column holds its cells styled one by one in a sorted list until the list
// would take more than an eighth of the memory of all its rows' styles.
bool worthSpellingOut(std::size_t cells, int rowCount)
{
    return cells > 64 && cells * sizeof(std::pair<int, std::uint16_t>) > std::size_t(rowCount) * 2 / 8;
}

// The first of the listed cells at or below a row.
template <typename Cells>
auto cellAtOrAfter(Cells& cells, int row)
{
    if (cells.empty() || cells.back().first < row)
        return cells.end(); // cells styled row by row go straight to the end
    return std::lower_bound(cells.begin(), cells.end(), row, [](const auto& cell, int r) { return cell.first < r; });
}

} // namespace

std::uint16_t CellStyleTable::checkedStyle(int styleIndex)
{
    // The XF index of a style's cells is 16 or more above it.
    if (styleIndex < 0 || styleIndex > 0xFFFF - 16)
        throw EcxExportData(QStringLiteral("Style index %1 is not registered").arg(styleIndex));
    return std::uint16_t(styleIndex);
}

void CellStyleTable::reset(int columnCount, int rowCount)
{
    m_rowCount = std::max(rowCount, 0);
    m_columns.assign(std::size_t(std::max(columnCount, 0)), Column{});
}

std::uint16_t CellStyleTable::patternAt(const Column& c, int row)
{
    if (row < c.begin || row >= c.end)
        return 0;
    return c.pattern[std::size_t(row - c.origin) % c.pattern.size()];
}

std::uint16_t CellStyleTable::at(int column, int row) const
{
    const Column& c = m_columns[std::size_t(column)];
    if (!c.rows.empty())
        return c.rows[std::size_t(row)];
    const auto it = cellAtOrAfter(c.cells, row);
    if (it != c.cells.end() && it->first == row)
        return it->second;
    return patternAt(c, row);
}

void CellStyleTable::set(int column, int row, int styleIndex)
{
    const std::uint16_t style = checkedStyle(styleIndex);
    Column& c = m_columns[std::size_t(column)];
    if (!c.rows.empty()) {
        c.rows[std::size_t(row)] = style;
        return;
    }
    const auto it = cellAtOrAfter(c.cells, row);
    const bool listed = it != c.cells.end() && it->first == row;
    // A cell that takes its pattern's style again leaves the list.
    if (style == patternAt(c, row)) {
        if (listed)
            c.cells.erase(it);
        return;
    }
    if (listed) {
        it->second = style;
        return;
    }
    c.cells.insert(it, {row, style});
    if (worthSpellingOut(c.cells.size(), m_rowCount))
        spellOut(c);
}

void CellStyleTable::setPattern(int column, int firstRow, int rowCount, const int* pattern, int patternLength)
{
    std::vector<std::uint16_t> styles(std::size_t(std::max(patternLength, 0)));
    for (std::size_t i = 0; i < styles.size(); ++i)
        styles[i] = checkedStyle(pattern[i]);
    Column& c = m_columns[std::size_t(column)];
    const int begin = std::max(firstRow, 0);
    const int end = int(std::min<long long>(static_cast<long long>(firstRow) + rowCount, m_rowCount));
    if (patternLength <= 0 || begin >= end)
        return;
    // A second pattern on the same column would leave rows of the first
    // outside its range: the column then keeps every row.
    if (c.rows.empty() && c.end > c.begin)
        spellOut(c);
    c.pattern = std::move(styles);
    c.origin = firstRow;
    c.begin = begin;
    c.end = end;
    if (!c.rows.empty()) {
        for (int y = begin; y < end; ++y)
            c.rows[std::size_t(y)] = patternAt(c, y);
        return;
    }
    // The pattern's rows lose what was styled one by one before it.
    const auto from = cellAtOrAfter(c.cells, begin);
    c.cells.erase(from, std::find_if(from, c.cells.end(), [end](const auto& cell) { return cell.first >= end; }));
}

void CellStyleTable::copyRows(int column, int firstRow, int count, std::uint16_t* out) const
{
    const Column& c = m_columns[std::size_t(column)];
    if (!c.rows.empty()) {
        std::copy_n(c.rows.begin() + firstRow, count, out);
        return;
    }
    const int end = firstRow + count;
    // Rows before, inside and after the pattern's range.
    const int patternFrom = std::clamp(c.begin, firstRow, end);
    const int patternTo = std::clamp(c.end, patternFrom, end);
    std::fill(out, out + (patternFrom - firstRow), std::uint16_t(0));
    if (patternFrom < patternTo) {
        // One period of the pattern from the right phase, then copies of
        // what is filled so far, doubling each time.
        std::uint16_t* to = out + (patternFrom - firstRow);
        const std::size_t total = std::size_t(patternTo - patternFrom);
        const std::size_t n = c.pattern.size();
        std::size_t k = std::size_t(patternFrom - c.origin) % n;
        std::size_t filled = std::min(n, total);
        for (std::size_t i = 0; i < filled; ++i) {
            to[i] = c.pattern[k];
            if (++k == n)
                k = 0;
        }
        while (filled < total) {
            const std::size_t step = std::min(filled, total - filled);
            std::copy_n(to, step, to + filled);
            filled += step;
        }
    }
    std::fill(out + (patternTo - firstRow), out + count, std::uint16_t(0));
    for (auto it = cellAtOrAfter(c.cells, firstRow); it != c.cells.end() && it->first < end; ++it)
        out[it->first - firstRow] = it->second;
}

bool CellStyleTable::everyStyleIn(int column, int firstRow, int count,
                                  const std::function<bool(std::uint16_t)>& test) const
{
    const Column& c = m_columns[std::size_t(column)];
    if (!c.rows.empty())
        return false;
    const int end = firstRow + count;
    const bool patternRows = c.begin < end && c.end > firstRow;
    const bool otherRows = firstRow < c.begin || end > c.end;
    if (otherRows && !test(std::uint16_t(0)))
        return false;
    if (patternRows)
        for (const std::uint16_t style : c.pattern)
            if (!test(style))
                return false;
    for (auto it = cellAtOrAfter(c.cells, firstRow); it != c.cells.end() && it->first < end; ++it)
        if (!test(it->second))
            return false;
    return true;
}

void CellStyleTable::spellOut(Column& c) const
{
    c.rows.resize(std::size_t(m_rowCount));
    for (int y = 0; y < m_rowCount; ++y)
        c.rows[std::size_t(y)] = patternAt(c, y);
    for (const auto& [row, style] : c.cells)
        c.rows[std::size_t(row)] = style;
    c.cells.clear();
    c.cells.shrink_to_fit();
}

} // namespace orvane::exporting
