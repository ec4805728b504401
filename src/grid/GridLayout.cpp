#include "grid/GridLayout.h"

#include <algorithm>
#include <cmath>

namespace orvane::grid {

using store::FieldKind;

void GridLayout::clear()
{
    m_bands.clear();
    m_columns.clear();
    invalidateWidths();
}

int GridLayout::addBand(const GridBand& band)
{
    m_bands.push_back(band);
    invalidateWidths();
    return int(m_bands.size()) - 1;
}

int GridLayout::addColumn(const QString& fieldName, int band, int position)
{
    GridColumn column;
    column.id = int(m_columns.size());
    column.fieldName = fieldName;
    column.fieldIndex = store::fieldIndex(fieldName);
    column.band = band;
    column.position = position;
    const FieldKind kind = column.fieldKind();
    column.contentAlignment = kind == FieldKind::Number    ? Alignment::Right
                              : kind == FieldKind::Boolean ? Alignment::Center
                                                           : Alignment::Left;
    m_columns.push_back(column);
    invalidateWidths();
    return column.id;
}

// --- bands ------------------------------------------------------------------

bool GridLayout::setBandVisible(int index, bool visible)
{
    if (index < 0 || index >= bandCount() || m_bands[size_t(index)].visible == visible)
        return false;
    m_bands[size_t(index)].visible = visible;
    invalidateWidths();
    return true;
}

bool GridLayout::setBandWidth(int index, int width)
{
    if (index < 0 || index >= bandCount())
        return false;
    m_bands[size_t(index)].width = std::max(0, width);
    invalidateWidths();
    return true;
}

QVector<int> GridLayout::visibleBands() const
{
    QVector<int> result;
    for (int i = 0; i < bandCount(); ++i)
        if (m_bands[size_t(i)].visible)
            result << i;
    return result;
}

QVector<int> GridLayout::hiddenBands() const
{
    QVector<int> result;
    for (int i = 0; i < bandCount(); ++i)
        if (!m_bands[size_t(i)].visible)
            result << i;
    return result;
}

int GridLayout::bandWidth(int index) const
{
    const GridBand& b = band(index);
    if (b.width > 0)
        return b.width;
    ensureWidths();
    int sum = 0;
    for (int id : visibleColumns(index))
        sum += m_onScreenWidth[size_t(id)];
    return sum;
}

// --- columns ----------------------------------------------------------------

const GridColumn* GridLayout::columnById(int id) const
{
    return id >= 0 && id < columnCount() ? &m_columns[size_t(id)] : nullptr;
}

int GridLayout::columnIdOfField(const QString& fieldName) const
{
    for (const GridColumn& c : m_columns)
        if (c.fieldName == fieldName)
            return c.id;
    return -1;
}

QString GridLayout::columnCaption(int id) const
{
    const GridColumn& c = column(id);
    return c.caption.isEmpty() ? c.fieldName : c.caption;
}

template <typename Edit>
bool GridLayout::editColumn(int id, Edit edit)
{
    if (!columnById(id))
        return false;
    edit(m_columns[size_t(id)]);
    return true;
}

bool GridLayout::setColumnCaption(int id, const QString& caption)
{
    return editColumn(id, [&caption](GridColumn& c) { c.caption = caption; });
}

bool GridLayout::setColumnHidden(int id, bool hidden)
{
    return editColumn(id, [hidden](GridColumn& c) { c.hidden = hidden; });
}

bool GridLayout::setColumnVisible(int id, bool visible)
{
    if (!columnById(id) || m_columns[size_t(id)].visible == visible)
        return false;
    m_columns[size_t(id)].visible = visible;
    invalidateWidths();
    return true;
}

bool GridLayout::setColumnReadOnly(int id, bool readOnly)
{
    return editColumn(id, [readOnly](GridColumn& c) { c.readOnly = readOnly; });
}

bool GridLayout::setColumnWidth(int id, int width)
{
    invalidateWidths();
    return editColumn(id, [width](GridColumn& c) { c.width = std::max(1, width); });
}

bool GridLayout::resizeColumn(int id, int onScreenWidth)
{
    if (!columnById(id))
        return false;
    onScreenWidth = std::max(4, onScreenWidth);
    GridColumn& c = m_columns[size_t(id)];
    GridBand& b = m_bands[size_t(c.band)];
    if (b.width > 0) {
        ensureWidths();
        int sum = 0;
        for (int other : visibleColumns(c.band)) {
            m_columns[size_t(other)].width = other == id ? onScreenWidth : m_onScreenWidth[size_t(other)];
            sum += m_columns[size_t(other)].width;
        }
        b.width = sum;
    } else {
        c.width = onScreenWidth;
    }
    invalidateWidths();
    return true;
}

bool GridLayout::setColumnHeaderAlignment(int id, Alignment alignment)
{
    return editColumn(id, [alignment](GridColumn& c) { c.headerAlignment = alignment; });
}

bool GridLayout::setColumnContentAlignment(int id, Alignment alignment)
{
    return editColumn(id, [alignment](GridColumn& c) { c.contentAlignment = alignment; });
}

QVector<int> GridLayout::bandColumnsByPosition(int band) const
{
    QVector<int> ids;
    for (const GridColumn& c : m_columns)
        if (c.band == band)
            ids << c.id;
    std::stable_sort(ids.begin(), ids.end(),
                     [this](int a, int b) { return m_columns[size_t(a)].position < m_columns[size_t(b)].position; });
    return ids;
}

void GridLayout::renumber(const QVector<int>& ids)
{
    for (int i = 0; i < ids.size(); ++i)
        m_columns[size_t(ids[i])].position = i;
}

bool GridLayout::moveColumn(int id, int position)
{
    if (!columnById(id))
        return false;
    QVector<int> ids = bandColumnsByPosition(m_columns[size_t(id)].band);
    ids.removeOne(id);
    ids.insert(std::clamp(position, 0, int(ids.size())), id);
    renumber(ids);
    invalidateWidths();
    return true;
}

bool GridLayout::showColumnAt(int id, int beforeVisibleId)
{
    if (!columnById(id))
        return false;
    const int band = m_columns[size_t(id)].band;
    QVector<int> ids = bandColumnsByPosition(band);
    ids.removeOne(id);
    int at = -1;
    if (beforeVisibleId >= 0 && beforeVisibleId != id && columnById(beforeVisibleId)
        && m_columns[size_t(beforeVisibleId)].band == band)
        at = int(ids.indexOf(beforeVisibleId));
    if (at < 0) {
        // After the last visible column of the band.
        at = 0;
        for (int i = 0; i < ids.size(); ++i)
            if (m_columns[size_t(ids[i])].visible)
                at = i + 1;
    }
    ids.insert(at, id);
    renumber(ids);
    m_columns[size_t(id)].visible = true;
    invalidateWidths();
    return true;
}

QVector<int> GridLayout::visibleColumns(int band) const
{
    QVector<int> ids = bandColumnsByPosition(band);
    ids.removeIf([this](int id) { return !m_columns[size_t(id)].visible; });
    return ids;
}

QVector<int> GridLayout::visibleColumnsInOrder() const
{
    QVector<int> result;
    for (int b : visibleBands())
        result += visibleColumns(b);
    return result;
}

int GridLayout::columnWidth(int id) const
{
    ensureWidths();
    return m_onScreenWidth.at(size_t(id));
}

// A band of stated width shares it among its visible columns in proportion
// to their stated widths; the last column takes what rounding leaves.
void GridLayout::ensureWidths() const
{
    if (m_onScreenWidth.size() == m_columns.size() && !m_columns.empty())
        return;
    m_onScreenWidth.assign(m_columns.size(), 0);
    for (const GridColumn& c : m_columns)
        m_onScreenWidth[size_t(c.id)] = c.width;
    for (int b = 0; b < bandCount(); ++b) {
        const int stated = m_bands[size_t(b)].width;
        if (stated <= 0)
            continue;
        const QVector<int> ids = visibleColumns(b);
        long long total = 0;
        for (int id : ids)
            total += m_columns[size_t(id)].width;
        if (total <= 0 || total == stated)
            continue;
        int used = 0;
        for (int i = 0; i < ids.size(); ++i) {
            int w;
            if (i + 1 == ids.size())
                w = stated - used;
            else
                w = int(std::lround(double(m_columns[size_t(ids[i])].width) * stated / double(total)));
            w = std::max(1, w);
            m_onScreenWidth[size_t(ids[i])] = w;
            used += w;
        }
    }
}

QVector<int> GridLayout::customizableColumns() const
{
    QVector<int> result;
    for (const GridColumn& c : m_columns)
        if (!c.visible && !c.hidden)
            result << c.id;
    return result;
}

EditorKind GridLayout::editorKind(int id) const
{
    static_assert(int(FieldKind::Text) == 0 && int(FieldKind::Number) == 1 && int(FieldKind::Date) == 2
                  && int(FieldKind::Boolean) == 3);
    constexpr EditorKind kEditorOfKind[] = {EditorKind::Text, EditorKind::Number, EditorKind::Date,
                                            EditorKind::CheckBox};
    return kEditorOfKind[int(column(id).fieldKind())];
}

int GridLayout::headerRowCount() const
{
    int rows = 1;
    for (const GridColumn& c : m_columns)
        if (c.visible && band(c.band).visible)
            rows = std::max(rows, c.rowIndex + c.rowSpan);
    return rows;
}

// --- sort marks ---------------------------------------------------------------

void GridLayout::sortBy(int id, SortOrder order)
{
    for (GridColumn& c : m_columns) {
        c.sortOrder = SortOrder::None;
        c.sortIndex = -1;
    }
    if (columnById(id) && order != SortOrder::None) {
        m_columns[size_t(id)].sortOrder = order;
        m_columns[size_t(id)].sortIndex = 0;
    }
}

bool GridLayout::setColumnSortOrder(int id, SortOrder order)
{
    if (!columnById(id))
        return false;
    QVector<int> sorted = sortedColumns();
    sorted.removeOne(id);
    if (order != SortOrder::None)
        sorted << id;
    m_columns[size_t(id)].sortOrder = order;
    m_columns[size_t(id)].sortIndex = -1;
    for (int i = 0; i < sorted.size(); ++i)
        m_columns[size_t(sorted[i])].sortIndex = i;
    return true;
}

QVector<int> GridLayout::sortedColumns() const
{
    QVector<int> ids;
    for (const GridColumn& c : m_columns)
        if (c.sortOrder != SortOrder::None && c.sortIndex >= 0)
            ids << c.id;
    std::sort(ids.begin(), ids.end(),
              [this](int a, int b) { return m_columns[size_t(a)].sortIndex < m_columns[size_t(b)].sortIndex; });
    return ids;
}

} // namespace orvane::grid
