#pragma once
// The banded grid's layout: bands (index order is display order; bands
// cannot be moved) and columns, their places, widths and sort marks.
//
// Column i is bound to a table field by name and has column ID i: IDs number
// the columns in the order they were added and never change. Within a band
// the visible columns are shown in ascending position; all the band's
// columns, visible or not, hold distinct positions 0..n-1.
//
// Widths: a band with a stated width shows its visible columns scaled to
// fill exactly that width; a band without one (width 0) is as wide as its
// visible columns. bandWidth() and columnWidth() give the on-screen pixels.
//
// The layout only keeps state; whoever owns it tells the views what changed.

#include "store/ActivityLayout.h"

#include <QString>
#include <QVector>

#include <vector>

namespace orvane::grid {

enum class Alignment { Left, Center, Right };
enum class FixedSide { None, Left, Right };
enum class SortOrder { None, Ascending, Descending };
// The kind of in-place editor (and filter value box) a column gets from its
// field's type.
enum class EditorKind { Text, Number, Date, CheckBox };

inline constexpr int kDefaultColumnWidth = 64;

struct GridBand {
    QString caption;
    FixedSide fixedSide = FixedSide::None;
    int width = 0; // stated width in pixels; 0 = sum of its visible columns
    Alignment headerAlignment = Alignment::Center;
    bool visible = true;
};

struct GridColumn {
    int id = -1;         // column ID: its index among the view's columns
    QString fieldName;   // the bound table field
    int fieldIndex = -1; // index of that field in the table, -1 if none
    QString caption;     // own caption; empty = the field's display name
    int band = 0;
    int position = 0;                // place within the band's single row of columns
    int width = kDefaultColumnWidth; // stated width (before any band scaling)
    bool visible = true;
    bool hidden = false; // kept off the customization window's list
    bool readOnly = false;
    SortOrder sortOrder = SortOrder::None;
    int sortIndex = -1; // rank among the sorted columns, -1 when unsorted
    Alignment headerAlignment = Alignment::Left;
    Alignment contentAlignment = Alignment::Left;
    int rowIndex = 0; // row within the band's header rows
    int rowSpan = 1;
    bool filtering = true; // shows the filter button in its header

    // The kind of the bound field; an unbound column holds text.
    store::FieldKind fieldKind() const
    {
        return fieldIndex >= 0 ? store::fieldKind(fieldIndex) : store::FieldKind::Text;
    }
};

class GridLayout {
public:
    void clear();
    int addBand(const GridBand& band);
    // Adds a column bound to fieldName; returns its ID. The field index is
    // looked up in the table layout.
    int addColumn(const QString& fieldName, int band, int position);

    // --- bands
    int bandCount() const { return int(m_bands.size()); }
    const GridBand& band(int index) const { return m_bands.at(size_t(index)); }
    // Both return whether anything changed.
    bool setBandVisible(int index, bool visible);
    bool setBandWidth(int index, int width);
    // Visible bands in display order (index order).
    QVector<int> visibleBands() const;
    // Bands the user has hidden, in index order.
    QVector<int> hiddenBands() const;
    // On-screen width of a band in pixels.
    int bandWidth(int index) const;

    // --- columns
    int columnCount() const { return int(m_columns.size()); }
    const GridColumn& column(int id) const { return m_columns.at(size_t(id)); }
    // The column with this ID, or nullptr (IDs are indices here, but the
    // filter criteria store IDs and look columns up through this).
    const GridColumn* columnById(int id) const;
    int columnIdOfField(const QString& fieldName) const;
    // The caption shown: the own caption, else the field's display name.
    QString columnCaption(int id) const;
    // The setters return whether the column exists (and, for visibility,
    // whether it changed).
    bool setColumnCaption(int id, const QString& caption);
    bool setColumnHidden(int id, bool hidden);
    bool setColumnVisible(int id, bool visible);
    bool setColumnReadOnly(int id, bool readOnly);
    bool setColumnWidth(int id, int width); // stated width
    // The user sizes a column to an on-screen width. In a band of stated
    // width the band grows or shrinks with it and its other columns keep
    // their on-screen widths.
    bool resizeColumn(int id, int onScreenWidth);
    bool setColumnHeaderAlignment(int id, Alignment alignment);
    bool setColumnContentAlignment(int id, Alignment alignment);
    // Moves a column to a place in its band's row of columns (clamped); the
    // other columns of the band shift. A column never leaves its band.
    bool moveColumn(int id, int position);
    // Shows a column and puts it just before the visible column
    // `beforeVisibleId` of its band (-1 = after the last visible one).
    bool showColumnAt(int id, int beforeVisibleId);
    // Visible columns of a band in display order.
    QVector<int> visibleColumns(int band) const;
    // All visible columns of visible bands, band by band, in display order.
    QVector<int> visibleColumnsInOrder() const;
    // On-screen width of a column (after fitting into a band of stated width).
    int columnWidth(int id) const;
    // Columns offered by the customization window: invisible, not hidden,
    // in ID order.
    QVector<int> customizableColumns() const;
    EditorKind editorKind(int id) const;
    // Number of header rows per record (the largest row count of any band).
    int headerRowCount() const;

    // --- sort marks
    // Marks one column alone as sorted (SortOrder::None or an unknown ID
    // leaves none sorted).
    void sortBy(int id, SortOrder order);
    // Adds or changes one column of a multi-column sort, keeping the others.
    bool setColumnSortOrder(int id, SortOrder order);
    // Sorted columns by rank.
    QVector<int> sortedColumns() const;

private:
    // Runs edit on the column with this ID; false when there is none.
    template <typename Edit>
    bool editColumn(int id, Edit edit);
    QVector<int> bandColumnsByPosition(int band) const;
    void renumber(const QVector<int>& ids);
    void ensureWidths() const;
    void invalidateWidths() { m_onScreenWidth.clear(); }

    std::vector<GridBand> m_bands;
    std::vector<GridColumn> m_columns;
    mutable std::vector<int> m_onScreenWidth; // per column; empty = stale
};

} // namespace orvane::grid
