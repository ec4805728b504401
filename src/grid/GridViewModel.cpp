#include "grid/GridViewModel.h"

#include "common/ScopeExit.h"
#include "store/ActivityTable.h"
#include "store/ChangeMarks.h"
#include "store/CopiedValueText.h"
#include "store/PackedRow.h"

#include <algorithm>

namespace orvane::grid {

GridViewModel::GridViewModel(QObject* parent) : QObject(parent) {}

GridViewModel::~GridViewModel() { disconnectTable(); }

// --- the layout -------------------------------------------------------------

void GridViewModel::layoutEdited(bool changed)
{
    if (changed)
        emit layoutChanged();
}

void GridViewModel::clearLayout()
{
    m_layout.clear();
    emit layoutChanged();
    rebuildRows();
}

int GridViewModel::addBand(const GridBand& band)
{
    const int index = m_layout.addBand(band);
    emit layoutChanged();
    return index;
}

int GridViewModel::addColumn(const QString& fieldName, int band, int position)
{
    const int id = m_layout.addColumn(fieldName, band, position);
    emit layoutChanged();
    return id;
}

void GridViewModel::setBandVisible(int index, bool visible) { layoutEdited(m_layout.setBandVisible(index, visible)); }

void GridViewModel::setBandWidth(int index, int width) { layoutEdited(m_layout.setBandWidth(index, width)); }

void GridViewModel::setColumnCaption(int id, const QString& caption)
{
    layoutEdited(m_layout.setColumnCaption(id, caption));
}

void GridViewModel::setColumnHidden(int id, bool hidden) { layoutEdited(m_layout.setColumnHidden(id, hidden)); }

void GridViewModel::setColumnVisible(int id, bool visible) { layoutEdited(m_layout.setColumnVisible(id, visible)); }

void GridViewModel::setColumnReadOnly(int id, bool readOnly) { m_layout.setColumnReadOnly(id, readOnly); }

void GridViewModel::setColumnWidth(int id, int width) { layoutEdited(m_layout.setColumnWidth(id, width)); }

void GridViewModel::resizeColumn(int id, int onScreenWidth) { layoutEdited(m_layout.resizeColumn(id, onScreenWidth)); }

void GridViewModel::setColumnHeaderAlignment(int id, Alignment alignment)
{
    layoutEdited(m_layout.setColumnHeaderAlignment(id, alignment));
}

void GridViewModel::setColumnContentAlignment(int id, Alignment alignment)
{
    layoutEdited(m_layout.setColumnContentAlignment(id, alignment));
}

void GridViewModel::moveColumn(int id, int position) { layoutEdited(m_layout.moveColumn(id, position)); }

void GridViewModel::showColumnAt(int id, int beforeVisibleId)
{
    layoutEdited(m_layout.showColumnAt(id, beforeVisibleId));
}

void GridViewModel::setOptions(const GridViewOptions& options)
{
    m_options = options;
    emit layoutChanged();
}

// --- sorting ----------------------------------------------------------------

void GridViewModel::sortBy(int id, SortOrder order)
{
    m_layout.sortBy(id, order);
    emit sortChanged();
    rebuildRows();
}

void GridViewModel::setColumnSortOrder(int id, SortOrder order)
{
    if (!m_layout.setColumnSortOrder(id, order))
        return;
    emit sortChanged();
    rebuildRows();
}

void GridViewModel::clearSorting() { sortBy(-1, SortOrder::None); }

std::vector<SortField> GridViewModel::sortFields() const
{
    std::vector<SortField> fields;
    for (const int id : m_layout.sortedColumns()) {
        const GridColumn& c = m_layout.column(id);
        fields.push_back({c.fieldIndex, c.sortOrder == SortOrder::Descending});
    }
    return fields;
}

// --- following the table ----------------------------------------------------

void GridViewModel::setTable(store::ActivityTable* table)
{
    if (table == m_table)
        return;
    disconnectTable();
    m_table = table;
    connectTable();
    rebuildRows();
}

void GridViewModel::connectTable()
{
    if (!m_table)
        return;
    m_connections << connect(m_table, &store::ActivityTable::rowsReset, this, [this] { onTableReset(); });
    m_connections << connect(m_table, &store::ActivityTable::rowsFetched, this,
                             [this](int first, int last) { onRowsFetched(first, last); });
    m_connections << connect(m_table, &store::ActivityTable::rowPosted, this, [this](int row) { onRowPosted(row); });
    m_connections << connect(m_table, &store::ActivityTable::rowAppended, this,
                             [this](int row) { onRowsFetched(row, row); });
    m_connections << connect(m_table, &store::ActivityTable::afterScroll, this, [this] { onAfterScroll(); });
    m_connections << connect(m_table, &store::ActivityTable::fetchFinished, this, &GridViewModel::allRowsArrived);
    m_connections << connect(m_table, &QObject::destroyed, this, [this] {
        m_connections.clear();
        m_table = nullptr;
        rebuildRows();
    });
}

void GridViewModel::disconnectTable()
{
    for (const auto& c : std::as_const(m_connections))
        disconnect(c);
    m_connections.clear();
}

void GridViewModel::detachDataSource()
{
    if (m_detachCount++ == 0)
        rebuildRows();
}

void GridViewModel::reattachDataSource()
{
    if (m_detachCount == 0)
        return;
    if (--m_detachCount == 0)
        rebuildRows();
}

void GridViewModel::reload() { rebuildRows(); }

void GridViewModel::beginUpdate() { ++m_updateCount; }

void GridViewModel::endUpdate()
{
    if (m_updateCount == 0)
        return;
    if (--m_updateCount == 0 && m_reloadPending)
        rebuildRows();
}

void GridViewModel::emitReset()
{
    emit rowsReset();
    emit focusedRowChanged(focusedRow());
}

void GridViewModel::rebuildRows()
{
    if (m_updateCount > 0) {
        m_reloadPending = true;
        return;
    }
    m_reloadPending = false;
    m_rows.reset(isDetached() ? nullptr : m_table, sortFields());
    emitReset();
}

bool GridViewModel::followingPaused()
{
    if (isDetached())
        return true;
    if (m_updateCount > 0) {
        m_reloadPending = true;
        return true;
    }
    return false;
}

void GridViewModel::onTableReset()
{
    // Re-read cells of unsorted columns leave the same rows in the same
    // places: keys and order stand, the views repaint.
    const bool orderStands = !isDetached() && m_updateCount == 0 && !m_reloadPending
                             && m_rows.survivesReread(m_table->columnsOfLastReset(), sortFields());
    if (orderStands)
        emitReset();
    else
        rebuildRows();
}

void GridViewModel::onRowsFetched(int first, int last)
{
    if (!followingPaused())
        tellFollowed(m_rows.addFetched(first, last), first, last);
}

void GridViewModel::onRowPosted(int tableRow)
{
    if (!followingPaused())
        tellFollowed(m_rows.refreshPosted(tableRow, m_smartRefresh), tableRow, tableRow);
}

void GridViewModel::tellFollowed(RowOrder::Followed followed, int firstTableRow, int lastTableRow)
{
    switch (followed) {
    case RowOrder::Followed::Appended: // unsorted: view rows are table rows
        emit rowsInserted(firstTableRow, lastTableRow);
        break;
    case RowOrder::Followed::InPlace: emit rowChanged(viewRowOf(firstTableRow)); break;
    case RowOrder::Followed::Reordered: emitReset(); break;
    case RowOrder::Followed::Lost: rebuildRows(); break;
    }
}

void GridViewModel::onAfterScroll()
{
    if (isDetached() || m_updateCount > 0)
        return;
    emit focusedRowChanged(focusedRow());
}

// --- rows as shown ----------------------------------------------------------

qint64 GridViewModel::rowKey(int viewRow) const
{
    const int row = tableRow(viewRow);
    return row >= 0 && m_table ? m_table->rowIdAt(row) : 0;
}

int GridViewModel::viewRowOfKey(qint64 key) const
{
    return m_table && !isDetached() ? viewRowOf(m_table->rowOfId(key)) : -1;
}

bool GridViewModel::allRowsPresent() const { return !m_table || !m_table->isFetching(); }

void GridViewModel::fetchAllRows() const
{
    if (m_table && m_table->isFetching())
        m_table->fetchAll();
}

void GridViewModel::setChangeMarks(const store::ChangeMarks* marks) { m_changeMarks = marks; }

bool GridViewModel::locateCell(int viewRow, int columnId, int& row, int& fieldIndex) const
{
    const GridColumn* c = columnById(columnId);
    row = tableRow(viewRow);
    fieldIndex = c ? c->fieldIndex : -1;
    return m_table && row >= 0 && fieldIndex >= 0;
}

bool GridViewModel::isChangedCell(int viewRow, int columnId) const
{
    if (!m_changeMarks || m_changeMarks->changedRowCount() == 0)
        return false;
    int row, field;
    return locateCell(viewRow, columnId, row, field) && m_changeMarks->isChanged(m_table->rowIdAt(row), field);
}

QVariant GridViewModel::value(int viewRow, int columnId) const
{
    int row, field;
    return locateCell(viewRow, columnId, row, field) ? m_table->value(row, field) : QVariant();
}

QString GridViewModel::displayText(int viewRow, int columnId) const
{
    int row, field;
    if (!locateCell(viewRow, columnId, row, field))
        return columnById(columnId) ? displayTextOf(QVariant(), column(columnId).fieldKind()) : QString();
    return m_texts.text(*m_table, m_table->cell(row, field), field);
}

void GridViewModel::displayTexts(int viewRow, const int* columnIds, int count, QString* texts) const
{
    const int row = tableRow(viewRow);
    if (row < 0 || !m_table) {
        for (int i = 0; i < count; ++i)
            texts[i] = displayText(viewRow, columnIds[i]);
        return;
    }
    // One walk over the row's cells serves every column asked for.
    m_rowCells.resize(store::kColumnCount);
    m_table->rowCells(row, m_rowCells.data());
    m_texts.followLocale();
    for (int i = 0; i < count; ++i) {
        const GridColumn* c = columnById(columnIds[i]);
        if (!c)
            texts[i].clear();
        else if (c->fieldIndex < 0)
            texts[i] = displayTextOf(QVariant(), c->fieldKind());
        else
            texts[i] = m_texts.textInKeptLocale(*m_table, m_rowCells[std::size_t(c->fieldIndex)], c->fieldIndex);
    }
}

QString GridViewModel::toolTipText(int viewRow, int columnId) const
{
    const GridColumn* c = columnById(columnId);
    if (!c)
        return QString();
    return store::copiedText(value(viewRow, columnId), c->fieldKind());
}

std::vector<std::pair<QString, QVariant>> GridViewModel::distinctValues(int columnId, bool* anyNull) const
{
    struct Collect final : DistinctValueSink {
        std::vector<std::pair<QString, QVariant>> values;
        void expect(size_t count) override { values.reserve(count); }
        void add(QString&& text, QVariant&& value) override { values.emplace_back(std::move(text), std::move(value)); }
    } collect;
    forEachDistinctValue(columnId, anyNull, collect);
    return std::move(collect.values);
}

void GridViewModel::forEachDistinctValue(int columnId, bool* anyNull, DistinctValueSink& sink) const
{
    const GridColumn* c = columnById(columnId);
    if (anyNull)
        *anyNull = c && rowCount() > 0 && (c->fieldIndex < 0 || !m_table);
    if (c && c->fieldIndex >= 0 && m_table)
        grid::forEachDistinctValue(*m_table, m_rows.tableRows(), c->fieldIndex, anyNull, sink);
}

// --- focus and editing ------------------------------------------------------

int GridViewModel::focusedRow() const
{
    if (!m_table || isDetached())
        return -1;
    return viewRowOf(m_table->currentRow());
}

void GridViewModel::setFocusedRow(int viewRow)
{
    const int row = tableRow(viewRow);
    if (row < 0 || !m_table)
        return;
    if (m_table->currentRow() != row)
        m_table->setCurrentRow(row);
}

bool GridViewModel::isColumnEditable(int id) const
{
    const GridColumn* c = columnById(id);
    return c && m_options.editing && !c->readOnly && c->fieldIndex >= 0;
}

bool GridViewModel::setCellValue(int viewRow, int columnId, const QVariant& value)
{
    const int row = tableRow(viewRow);
    if (!isColumnEditable(columnId) || row < 0 || !m_table)
        return false;
    const int field = column(columnId).fieldIndex;
    m_table->setCurrentRow(row);
    ScopeExit cancelAfterFailure([this] { m_table->cancel(); });
    m_table->setFieldValue(field, value);
    if (m_cellPostWrapper)
        m_cellPostWrapper([this] { m_table->post(); });
    else
        m_table->post();
    cancelAfterFailure.dismiss();
    return true;
}

// --- the row filter ---------------------------------------------------------

void GridViewModel::setFilterCriteria(std::unique_ptr<GridFilterCriteria> criteria)
{
    m_filterCriteria = std::move(criteria);
}

void GridViewModel::applyTableFilter(const QString& filterText, bool on)
{
    if (!m_table || m_smartRefresh)
        return;
    // The table's own resets wait for the rows to be rebuilt once, after both.
    beginUpdate();
    ScopeExit endAfterFailure([this] { endUpdate(); });
    m_table->setFilter(filterText);
    m_table->setFiltered(on && !filterText.isEmpty());
    endAfterFailure.dismiss();
    endUpdate();
    rebuildRows();
}

} // namespace orvane::grid
