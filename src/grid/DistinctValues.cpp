#include "grid/DistinctValues.h"

#include "grid/CellTexts.h"
#include "grid/SortKey.h"
#include "store/ActivityTable.h"
#include "store/PackedRow.h"

#include <QHash>

#include <algorithm>
#include <array>
#include <cstring>
#include <numeric>
#include <string_view>

namespace orvane::grid {

using store::FieldKind;

namespace {

// The bits of a cell that are not its text, for telling cells apart.
qint64 cellBits(const store::CellView& cell)
{
    qint64 bits = 0;
    switch (cell.type) {
    case store::CellView::Type::Number: std::memcpy(&bits, &cell.number, sizeof(double)); break;
    case store::CellView::Type::Boolean: bits = cell.flag; break;
    case store::CellView::Type::Date: bits = cell.packedDate; break;
    default: break;
    }
    return bits;
}

char foldAscii(char ch) { return ch >= 'A' && ch <= 'Z' ? char(ch + 32) : ch; }

// Whether ASCII text x sorts before y: without case first, then with it,
// then the one met first.
bool asciiTextLess(QByteArrayView x, QByteArrayView y, int firstOfX, int firstOfY)
{
    const qsizetype n = std::min(x.size(), y.size());
    qsizetype i = 0;
    // Equal bytes are equal folded too: skip them eight at a time.
    for (quint64 wx, wy; i + 8 <= n; i += 8) {
        std::memcpy(&wx, x.data() + i, 8);
        std::memcpy(&wy, y.data() + i, 8);
        if (wx != wy)
            break;
    }
    int exact = 0;
    for (; i < n; ++i) {
        const char cx = x[i], cy = y[i];
        if (cx == cy)
            continue;
        const char fx = foldAscii(cx), fy = foldAscii(cy);
        if (fx != fy)
            return fx < fy;
        if (exact == 0)
            exact = cx < cy ? -1 : 1;
    }
    if (x.size() != y.size())
        return x.size() < y.size();
    return exact != 0 ? exact < 0 : firstOfX < firstOfY;
}

// The order of distinct ASCII texts as the grid sorts their texts. Each byte
// is the text's character and folding only lowers A to Z, so the bytes sort
// as the texts do.
std::vector<int> asciiTextOrder(const std::vector<store::CellView>& cells)
{
    // The eight folded bytes after the beginning all texts share (as in
    // "Generated activity 1", "Generated activity 2"), zero-padded, as one
    // number: sorted by those numbers a byte at a time (a radix sort), the
    // texts need comparing only within runs of equal numbers.
    qsizetype shared = cells.empty() ? 0 : cells.front().text.size();
    for (const store::CellView& cell : cells) {
        const QByteArrayView first = cells.front().text, text = cell.text;
        qsizetype k = 0;
        for (const qsizetype n = std::min(shared, text.size()); k < n && foldAscii(first[k]) == foldAscii(text[k]);
             ++k) {
        }
        shared = k;
    }
    struct Entry {
        quint64 head;
        int cell;
    };
    std::vector<Entry> order(cells.size()), spare(cells.size());
    for (size_t i = 0; i < cells.size(); ++i) {
        const QByteArrayView text = cells[i].text;
        quint64 head = 0;
        for (qsizetype k = shared; k < shared + 8; ++k)
            head = (head << 8) | quint8(k < text.size() ? foldAscii(text[k]) : 0);
        order[i] = {head, int(i)};
    }
    // Least significant byte first; each pass keeps the order of equal bytes,
    // so equal numbers stay in the order the cells were met.
    for (int shift = 0; shift < 64; shift += 8) {
        std::array<size_t, 257> start{};
        for (const Entry& e : order)
            ++start[((e.head >> shift) & 0xFF) + 1];
        if (std::any_of(start.begin(), start.end(), [&order](size_t n) { return n == order.size(); }))
            continue; // every number has the same byte here
        std::partial_sum(start.begin(), start.end(), start.begin());
        for (const Entry& e : order)
            spare[start[(e.head >> shift) & 0xFF]++] = e;
        order.swap(spare);
    }
    for (size_t first = 0; first < order.size();) {
        size_t end = first + 1;
        while (end < order.size() && order[end].head == order[first].head)
            ++end;
        if (end - first > 1)
            std::sort(order.begin() + qsizetype(first), order.begin() + qsizetype(end),
                      [&cells](const Entry& a, const Entry& b) {
                          return asciiTextLess(cells[size_t(a.cell)].text, cells[size_t(b.cell)].text, a.cell, b.cell);
                      });
        first = end;
    }
    std::vector<int> cellOrder(order.size());
    for (size_t i = 0; i < order.size(); ++i)
        cellOrder[i] = order[i].cell;
    return cellOrder;
}

// The distinct non-null cells of a field over the rows shown, in view order
// of their first row.
struct DistinctCells {
    store::CellCopies copies;
    std::vector<store::CellView> cells; // their texts point into `copies`
};

DistinctCells distinctCells(const store::ActivityTable& table, const std::vector<int>& rows, int fieldIndex,
                            bool* anyNull)
{
    DistinctCells distinct;
    store::CellCopies& copies = distinct.copies;
    // Open addressing over the distinct cells: a slot holds a cell's hash
    // (high half) and its index plus one (low half, 0 is free); at most half
    // the slots are taken. The hash in the slot spares a visit to the cell.
    // The table starts small, for the many columns with few values.
    size_t slotCount = 1024;
    std::vector<quint64> hashSlots(slotCount, 0);
    auto grow = [&hashSlots, &slotCount] {
        std::vector<quint64> old(2 * slotCount, 0);
        old.swap(hashSlots);
        slotCount *= 2;
        for (const quint64 slot : old) {
            if (slot == 0)
                continue;
            size_t at = size_t(slot >> 32) & (slotCount - 1);
            while (hashSlots[at] != 0)
                at = (at + 1) & (slotCount - 1);
            hashSlots[at] = slot;
        }
    };
    // The distinct cells are copied, their texts one after another: the sort
    // and the making of texts that follow then read them in a few pages
    // instead of one scattered row each.
    // The rows are read a block at a time and each block is taken in while
    // its rows are still in the cache.
    constexpr size_t kBlock = 512;
    store::CellView block[kBlock];
    for (size_t first = 0; first < rows.size(); first += kBlock) {
        const size_t count = std::min(kBlock, rows.size() - first);
        table.columnCells(rows.data() + first, qsizetype(count), fieldIndex, block);
        for (size_t i = 0; i < count; ++i) {
            const store::CellView& cell = block[i];
            if (cell.isNull()) {
                if (anyNull)
                    *anyNull = true;
                continue;
            }
            const std::string_view text(cell.text.data(), size_t(cell.text.size()));
            const qint64 bits = cellBits(cell);
            const quint32 hash = quint32(
                (std::hash<std::string_view>()(text) ^ (quint64(bits) * 0x9E3779B97F4A7C15ull) ^ size_t(cell.type))
                >> 16);
            size_t at = hash & (slotCount - 1);
            bool known = false;
            for (; hashSlots[at] != 0; at = (at + 1) & (slotCount - 1)) {
                if (quint32(hashSlots[at] >> 32) != hash)
                    continue;
                const store::CellView other = copies.at(size_t(quint32(hashSlots[at])) - 1);
                if (other.type == cell.type && cellBits(other) == bits && other.text == cell.text) {
                    known = true;
                    break;
                }
            }
            if (known)
                continue;
            copies.append(cell);
            hashSlots[at] = (quint64(hash) << 32) | quint64(copies.size());
            if (2 * copies.size() >= slotCount)
                grow();
        }
    }
    distinct.cells = copies.takeCells();
    return distinct;
}

} // namespace

void forEachDistinctValue(const store::ActivityTable& table, const std::vector<int>& rows, int fieldIndex,
                          bool* anyNull, DistinctValueSink& sink)
{
    const FieldKind kind = store::fieldKind(fieldIndex);
    // Many rows share a value: equal cells are found on the cache's own
    // form first, and only each distinct one is turned into a value and a
    // text. The first row (in view order) holding a text gives its value.
    const DistinctCells distinct = distinctCells(table, rows, fieldIndex, anyNull);
    const std::vector<store::CellView>& cells = distinct.cells;
    sink.expect(cells.size());
    const bool isText = kind == FieldKind::Text;
    const bool allText = std::all_of(cells.begin(), cells.end(), [](const store::CellView& cell) {
        return cell.type == store::CellView::Type::Text;
    });
    const bool allAscii =
        allText && std::all_of(cells.begin(), cells.end(), [](const store::CellView& cell) {
            return std::all_of(cell.text.begin(), cell.text.end(), [](char b) { return quint8(b) < 0x80; });
        });
    if (isText && allAscii) {
        // Equal cells were met once: each entry is a text of its own.
        for (const int i : asciiTextOrder(cells)) {
            QString text = QString::fromUtf8(cells[size_t(i)].text);
            QVariant value(text);
            sink.add(std::move(text), std::move(value));
        }
        return;
    }
    if (isText && allText) {
        // A text cell of a text column is its own value, display text and
        // sort key: each text is made once, and its case fold once. Texts
        // equal after decoding sort together, the first in view order first.
        struct TextEntry {
            QString text;
            QString folded;
        };
        std::vector<TextEntry> texts;
        texts.reserve(cells.size());
        for (const store::CellView& cell : cells) {
            QString text = QString::fromUtf8(cell.text);
            QString folded = text.toCaseFolded();
            texts.push_back({std::move(text), std::move(folded)});
        }
        std::vector<int> order(texts.size());
        std::iota(order.begin(), order.end(), 0);
        std::sort(order.begin(), order.end(), [&texts](int a, int b) {
            const TextEntry& x = texts[size_t(a)];
            const TextEntry& y = texts[size_t(b)];
            int c = QString::compare(x.folded, y.folded, Qt::CaseSensitive);
            if (c == 0)
                c = QString::compare(x.text, y.text, Qt::CaseSensitive);
            return c != 0 ? c < 0 : a < b;
        });
        const QString* previous = nullptr;
        for (const int i : order) {
            const QString& text = texts[size_t(i)].text;
            if (previous && *previous == text)
                continue;
            previous = &text;
            sink.add(QString(text), QVariant(text));
        }
        return;
    }
    QHash<QString, size_t> byText;
    std::vector<std::pair<SortKey, std::pair<QString, QVariant>>> items;
    for (const store::CellView& cell : cells) {
        QVariant v = table.valueOf(cell, fieldIndex);
        QString text = CellTexts::of(v, kind);
        if (byText.contains(text))
            continue;
        byText.insert(text, items.size());
        items.push_back({sortKeyOf(table, cell, fieldIndex, kind), {std::move(text), std::move(v)}});
    }
    std::sort(items.begin(), items.end(), [isText](const auto& a, const auto& b) {
        const int c = compareSortKeys(a.first, b.first, isText);
        return c != 0 ? c < 0 : a.second.first < b.second.first;
    });
    for (auto& item : items)
        sink.add(std::move(item.second.first), std::move(item.second.second));
}

} // namespace orvane::grid
