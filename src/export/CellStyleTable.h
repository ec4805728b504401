#pragma once
// The registry style of every cell of a sheet, for the spreadsheet writers.
//
// The export styles a column's record rows with a repeating pattern of a few
// styles (the alternating record colours), and only the header rows and the
// sheet's edges cell by cell. Kept that way, a column is its pattern and a
// short list of the cells styled one by one, instead of two bytes for each
// of the millions of cells of a full sheet. A column in which many cells are
// styled one by one keeps all its rows' styles instead.

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace orvane::exporting {

class CellStyleTable {
public:
    // A sheet of that size, every cell style 0.
    void reset(int columnCount, int rowCount);

    // A registry style index as a cell keeps it. Throws EcxExportData
    // "Style index <n> is not registered" for one out of range.
    static std::uint16_t checkedStyle(int styleIndex);

    // Cells outside the sheet are the caller's to refuse. Both setters
    // check the styles first, as checkedStyle, and change nothing when one
    // is refused.
    std::uint16_t at(int column, int row) const;
    void set(int column, int row, int styleIndex);
    // Rows firstRow + i (i < rowCount, inside the sheet) of a column take
    // pattern[i % patternLength].
    void setPattern(int column, int firstRow, int rowCount, const int* pattern, int patternLength);

    // The styles of `count` rows of a column from firstRow on, into out.
    void copyRows(int column, int firstRow, int count, std::uint16_t* out) const;
    // Whether every style that `count` rows of a column from firstRow on
    // can hold passes a test, told from the column's pattern and its cells
    // styled one by one, without going through the rows. False when that
    // cannot be told so (a column that keeps every row's style): the caller
    // then goes through the rows.
    bool everyStyleIn(int column, int firstRow, int count, const std::function<bool(std::uint16_t)>& test) const;
    // The pattern a column's record rows repeat (empty if it has none).
    const std::vector<std::uint16_t>& pattern(int column) const { return m_columns[std::size_t(column)].pattern; }

private:
    struct Column {
        std::vector<std::uint16_t> pattern;
        int origin = 0; // the row at which the pattern starts over
        int begin = 0;  // the rows the pattern covers: begin to end - 1
        int end = 0;
        std::vector<std::pair<int, std::uint16_t>> cells; // styled one by one, by row
        std::vector<std::uint16_t> rows;                  // every row's style, once there are many such cells
    };

    static std::uint16_t patternAt(const Column& c, int row);
    // Turns a column into the form with every row's style; its pattern
    // stays known as the one its record rows repeat.
    void spellOut(Column& c) const;

    int m_rowCount = 0;
    std::vector<Column> m_columns;
};

} // namespace orvane::exporting
