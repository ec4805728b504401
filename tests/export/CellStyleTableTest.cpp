// The compact cell style table against a plain array of every cell's style,
// through long random runs of the operations the writers use: patterns over
// any range (partly or wholly outside the sheet, twice on a column), cells
// styled one by one in and out of order (enough to make a column keep every
// row), and reads of single cells and of row windows, and of the styles a
// window can hold.

#include "export/CellStyleTable.h"

#include "common/Errors.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <vector>

using orvane::EcxExportData;
using orvane::exporting::CellStyleTable;

namespace {

class ReferenceStyles {
public:
    ReferenceStyles(int columns, int rows) : m_rows(rows), m_styles(std::size_t(columns) * std::size_t(rows), 0) {}
    std::uint16_t at(int column, int row) const { return m_styles[index(column, row)]; }
    void set(int column, int row, int style) { m_styles[index(column, row)] = std::uint16_t(style); }
    void setPattern(int column, int firstRow, int rowCount, const std::vector<int>& pattern)
    {
        for (int i = 0; i < rowCount; ++i)
            if (firstRow + i >= 0 && firstRow + i < m_rows)
                set(column, firstRow + i, pattern[std::size_t(i) % pattern.size()]);
    }

private:
    std::size_t index(int column, int row) const
    {
        return std::size_t(column) * std::size_t(m_rows) + std::size_t(row);
    }
    int m_rows;
    std::vector<std::uint16_t> m_styles;
};

void expectSame(const CellStyleTable& table, const ReferenceStyles& reference, int columns, int rows,
                std::mt19937& random, const std::string& step)
{
    for (int x = 0; x < columns; ++x)
        for (int y = 0; y < rows; ++y)
            ASSERT_EQ(table.at(x, y), reference.at(x, y)) << step << ": cell " << x << "," << y;
    for (int x = 0; x < columns; ++x) {
        const int first = int(random() % unsigned(rows));
        const int count = 1 + int(random() % unsigned(rows - first));
        std::vector<std::uint16_t> window(std::size_t(count), 0xEEEE);
        table.copyRows(x, first, count, window.data());
        for (int i = 0; i < count; ++i)
            ASSERT_EQ(window[std::size_t(i)], reference.at(x, first + i))
                << step << ": rows " << first << "+" << count << " of column " << x << ", row " << first + i;
        // No style of the window may escape the test of every style in it.
        for (const std::uint16_t present : std::set<std::uint16_t>(window.begin(), window.end()))
            ASSERT_FALSE(table.everyStyleIn(x, first, count, [present](std::uint16_t s) { return s != present; }))
                << step << ": rows " << first << "+" << count << " of column " << x << " hold style " << present;
    }
}

} // namespace

TEST(CellStyleTable, AgreesWithEveryCellKeptApart)
{
    constexpr int kColumns = 5, kRows = 700;
    for (unsigned seed = 1; seed <= 6; ++seed) {
        std::mt19937 random(seed);
        CellStyleTable table;
        table.reset(kColumns, kRows);
        ReferenceStyles reference(kColumns, kRows);
        for (int step = 0; step < 400; ++step) {
            const int x = int(random() % kColumns);
            const unsigned what = random() % 10;
            if (what == 0) {
                std::vector<int> pattern(1 + random() % 4);
                for (int& style : pattern)
                    style = int(random() % 6);
                const int firstRow = int(random() % (kRows + 200)) - 100;
                const int rowCount = int(random() % (kRows + 200));
                table.setPattern(x, firstRow, rowCount, pattern.data(), int(pattern.size()));
                reference.setPattern(x, firstRow, rowCount, pattern);
            } else {
                // Runs of rows in order, as the sheet's edges are styled,
                // and single cells anywhere.
                const int row = int(random() % kRows);
                const int run = what < 3 ? int(random() % 200) : 1;
                for (int y = row; y < std::min(kRows, row + run); ++y) {
                    const int style = int(random() % 6);
                    table.set(x, y, style);
                    reference.set(x, y, style);
                }
            }
            if (step % 20 == 0)
                expectSame(table, reference, kColumns, kRows, random,
                           "seed " + std::to_string(seed) + " step " + std::to_string(step));
        }
        expectSame(table, reference, kColumns, kRows, random, "seed " + std::to_string(seed) + " end");
    }
}

TEST(CellStyleTable, RefusesStylesNoCellCanKeepAndChangesNothing)
{
    CellStyleTable table;
    table.reset(2, 10);
    const int pattern[] = {3, 4};
    table.setPattern(0, 0, 10, pattern, 2);
    const int bad[] = {5, 0xFFFF - 15};
    EXPECT_THROW(table.setPattern(0, 0, 10, bad, 2), EcxExportData);
    EXPECT_THROW(table.set(1, 3, -1), EcxExportData);
    EXPECT_THROW(CellStyleTable::checkedStyle(0x10000), EcxExportData);
    EXPECT_EQ(CellStyleTable::checkedStyle(0xFFFF - 16), 0xFFFF - 16);
    for (int y = 0; y < 10; ++y) {
        EXPECT_EQ(table.at(0, y), pattern[y % 2]);
        EXPECT_EQ(table.at(1, y), 0);
    }
}
