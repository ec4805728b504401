#pragma once
// The banded grid's view model: everything the grid knows about its layout
// and its rows, without any widget. The grid widget draws it; the
// spreadsheet export and the filter windows read it.
//
// It owns the parts that do the work and wires them to the table:
//   GridLayout      bands, columns, places, widths, sort marks;
//   RowOrder        the rows shown, in the sort order, following the table;
//   CellTexts       the text each cell shows, in the user's locale;
//   DistinctValues  a column's distinct values, for the filter drop-down.
// Focus, editing and the row filter go straight to the table. The model
// alone changes these parts, and it says what changed through its signals.
//
// Rows: the view shows the table's visible rows (the table's own row filter
// already restricts them) in the view's sort order. "View rows" below count
// rows as shown; "table rows" are the table's visible row indices.

#include "grid/CellTexts.h"
#include "grid/DistinctValues.h"
#include "grid/GridLayout.h"
#include "grid/RowOrder.h"

#include <QObject>
#include <QString>
#include <QVariant>
#include <QVector>

#include <functional>
#include <memory>
#include <vector>

namespace orvane::store {
class ActivityTable;
class ChangeMarks;
} // namespace orvane::store

namespace orvane::grid {

enum class GridLines { Both, None, VerticalOnly, HorizontalOnly };

struct GridViewOptions {
    bool bandHeaders = true;
    bool columnHeaders = true;
    GridLines gridLines = GridLines::Both;
    bool rowIndicator = true;
    int rowSeparatorWidth = 1;
    bool editing = true;
    bool bandHiding = true;
};

// The slot for the view's filter criteria. The criteria live in the log
// editing layer; the grid only keeps them alive as long as the view and
// hands them back to whoever asks.
class GridFilterCriteria {
public:
    virtual ~GridFilterCriteria() = default;
};

class GridViewModel : public QObject {
    Q_OBJECT
public:
    explicit GridViewModel(QObject* parent = nullptr);
    ~GridViewModel() override;

    // --- the layout, read (see GridLayout)
    const GridLayout& layout() const { return m_layout; }
    int bandCount() const { return m_layout.bandCount(); }
    const GridBand& band(int index) const { return m_layout.band(index); }
    QVector<int> visibleBands() const { return m_layout.visibleBands(); }
    QVector<int> hiddenBands() const { return m_layout.hiddenBands(); }
    int bandWidth(int index) const { return m_layout.bandWidth(index); }
    int columnCount() const { return m_layout.columnCount(); }
    const GridColumn& column(int id) const { return m_layout.column(id); }
    const GridColumn* columnById(int id) const { return m_layout.columnById(id); }
    int columnIdOfField(const QString& fieldName) const { return m_layout.columnIdOfField(fieldName); }
    QString columnCaption(int id) const { return m_layout.columnCaption(id); }
    QVector<int> visibleColumns(int band) const { return m_layout.visibleColumns(band); }
    QVector<int> visibleColumnsInOrder() const { return m_layout.visibleColumnsInOrder(); }
    int columnWidth(int id) const { return m_layout.columnWidth(id); }
    QVector<int> customizableColumns() const { return m_layout.customizableColumns(); }
    EditorKind editorKind(int id) const { return m_layout.editorKind(id); }
    int headerRowCount() const { return m_layout.headerRowCount(); }
    QVector<int> sortedColumns() const { return m_layout.sortedColumns(); }

    // --- the layout, changed (each emits layoutChanged where it changed)
    void clearLayout();
    int addBand(const GridBand& band);
    int addColumn(const QString& fieldName, int band, int position);
    void setBandVisible(int index, bool visible);
    void setBandWidth(int index, int width);
    void setColumnCaption(int id, const QString& caption);
    void setColumnHidden(int id, bool hidden);
    void setColumnVisible(int id, bool visible);
    void setColumnReadOnly(int id, bool readOnly); // no signal: nothing drawn changes
    void setColumnWidth(int id, int width);
    void resizeColumn(int id, int onScreenWidth);
    void setColumnHeaderAlignment(int id, Alignment alignment);
    void setColumnContentAlignment(int id, Alignment alignment);
    void moveColumn(int id, int position);
    void showColumnAt(int id, int beforeVisibleId);

    // --- sorting (each sorts the rows again)
    // Sorts the view by one column alone (SortOrder::None removes the sort).
    void sortBy(int id, SortOrder order);
    // Adds or changes one column of a multi-column sort, keeping the others.
    void setColumnSortOrder(int id, SortOrder order);
    void clearSorting();

    // --- view options
    const GridViewOptions& options() const { return m_options; }
    void setOptions(const GridViewOptions& options);

    // --- the data source
    // Binds the view to a table (nullptr unbinds). The table must outlive
    // the binding.
    void setTable(store::ActivityTable* table);
    store::ActivityTable* table() const { return m_table; }
    // While detached the view shows no rows and ignores the table's changes;
    // reattaching reloads every row. Calls nest.
    void detachDataSource();
    void reattachDataSource();
    bool isDetached() const { return m_detachCount > 0; }
    // While on, a posted row refreshes only that row (no re-sort).
    void setSmartRefresh(bool on) { m_smartRefresh = on; }
    bool smartRefresh() const { return m_smartRefresh; }
    // Re-reads every row from the table and sorts again.
    void reload();

    // --- rows as shown
    int rowCount() const { return m_rows.size(); }
    // Table row shown at a view row, or -1.
    int tableRow(int viewRow) const { return m_rows.tableRow(viewRow); }
    // View row of a table row, or -1.
    int viewRowOf(int tableRow) const { return m_rows.viewRowOf(tableRow); }
    // The record key of a view row (the table row's rowid), 0 when none; it
    // finds the row again after the rows were re-read or re-sorted.
    qint64 rowKey(int viewRow) const;
    // View row holding a record key, or -1.
    int viewRowOfKey(qint64 key) const;
    // Whether every row of the data source has arrived: a re-read shows its
    // first rows at once and the rest follow from the event loop.
    bool allRowsPresent() const;
    // Fetches the rows still missing, so the view holds every row.
    void fetchAllRows() const;
    QVariant value(int viewRow, int columnId) const;
    // The marks of texts changed since the import (none without marks).
    void setChangeMarks(const store::ChangeMarks* marks);
    bool isChangedCell(int viewRow, int columnId) const;
    // Display text of a cell, as the grid shows it.
    QString displayText(int viewRow, int columnId) const;
    // Display texts of `count` columns of one row into texts[0..count-1]
    // (readers of whole rows, as the export).
    void displayTexts(int viewRow, const int* columnIds, int count, QString* texts) const;
    // The whole value as text, for the cell's tooltip: a date with its time.
    QString toolTipText(int viewRow, int columnId) const;
    // The text the grid shows for a value of a field kind, in the user's
    // locale. Bulk commands use it to copy values "as the grid shows them".
    static QString displayTextOf(const QVariant& value, store::FieldKind kind) { return CellTexts::of(value, kind); }
    // Distinct display texts of a column's values over the rows shown, with
    // one value each, sorted (for the filter's value drop-down). With
    // anyNull, also tells whether a row shown holds no value in the column.
    std::vector<std::pair<QString, QVariant>> distinctValues(int columnId, bool* anyNull = nullptr) const;
    // The same entries in the same order, each handed to the sink as it is
    // made.
    using DistinctValueSink = grid::DistinctValueSink;
    void forEachDistinctValue(int columnId, bool* anyNull, DistinctValueSink& sink) const;

    // --- focus and editing
    // View row of the table's current row, or -1.
    int focusedRow() const;
    // Makes the table row shown at viewRow the table's current row.
    void setFocusedRow(int viewRow);
    bool isColumnEditable(int id) const;
    // Writes a value into a cell: moves the table to the row, sets the field
    // and posts it at once. Throws DatabaseError / returns false when the
    // column refuses editing.
    bool setCellValue(int viewRow, int columnId, const QVariant& value);
    // Runs each cell's post of setCellValue (the window makes it an undo
    // step this way); without one the post runs as it is.
    using PostWrapper = std::function<void(const std::function<void()>& post)>;
    void setCellPostWrapper(PostWrapper wrapper) { m_cellPostWrapper = std::move(wrapper); }

    // --- the row filter
    // The criteria object of the view (owned; may be null).
    GridFilterCriteria* filterCriteria() const { return m_filterCriteria.get(); }
    void setFilterCriteria(std::unique_ptr<GridFilterCriteria> criteria);
    // Hands a filter text and switch to the table as its row filter; the
    // table re-reads its rows and the view follows. With smart refresh on,
    // the table is not touched (the view's rows are mid-edit).
    void applyTableFilter(const QString& filterText, bool on);
    // Suspends and resumes following the table (not reloading while
    // several table properties change).
    void beginUpdate();
    void endUpdate();

signals:
    void layoutChanged();                   // bands, columns, widths, captions, visibility
    void rowsReset();                       // the rows shown were replaced or re-sorted
    void rowsInserted(int first, int last); // after a fetch into an unsorted view
    void rowChanged(int viewRow);           // one row's values changed
    void allRowsArrived();                  // the data source's fetch has delivered every row
    void focusedRowChanged(int viewRow);
    void sortChanged();

private:
    // Emits layoutChanged when the layout said it changed.
    void layoutEdited(bool changed);
    void connectTable();
    void disconnectTable();
    std::vector<SortField> sortFields() const;
    // Whether the table's rows cannot be followed now: none shown, or
    // several table properties are being changed.
    bool followingPaused();
    void rebuildRows();
    void onTableReset();
    void onRowsFetched(int first, int last);
    void onRowPosted(int tableRow);
    // Tells the views what following table rows first..last did.
    void tellFollowed(RowOrder::Followed followed, int firstTableRow, int lastTableRow);
    void onAfterScroll();
    void emitReset();
    // The field a column shows and the table row of a view row, or false
    // where either is missing.
    bool locateCell(int viewRow, int columnId, int& tableRow, int& fieldIndex) const;

    GridLayout m_layout;
    GridViewOptions m_options;
    RowOrder m_rows;
    mutable CellTexts m_texts;
    mutable std::vector<store::CellView> m_rowCells; // displayTexts' row, kept for the next call

    store::ActivityTable* m_table = nullptr;
    const store::ChangeMarks* m_changeMarks = nullptr;
    int m_detachCount = 0;
    int m_updateCount = 0;
    bool m_reloadPending = false;
    bool m_smartRefresh = false;
    PostWrapper m_cellPostWrapper;
    std::unique_ptr<GridFilterCriteria> m_filterCriteria;
    QVector<QMetaObject::Connection> m_connections;
};

} // namespace orvane::grid
