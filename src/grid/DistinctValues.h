#pragma once
// The distinct values of one field over the rows a view shows, for the
// filter's value drop-down: each display text once, with the value of the
// first row (in view order) showing it, sorted as the grid sorts the field.

#include <QString>
#include <QVariant>

#include <cstddef>
#include <vector>

namespace orvane::store {
class ActivityTable;
}

namespace orvane::grid {

// Takes the entries as they are made; first learns how many may come at most.
class DistinctValueSink {
public:
    virtual ~DistinctValueSink() = default;
    virtual void expect(size_t count) = 0;
    virtual void add(QString&& text, QVariant&& value) = 0;
};

// Hands the distinct values of field `fieldIndex` over the table rows
// `rows` (in view order) to the sink, sorted. Sets *anyNull (when given)
// where a row holds no value; leaves it alone otherwise.
void forEachDistinctValue(const store::ActivityTable& table, const std::vector<int>& rows, int fieldIndex,
                          bool* anyNull, DistinctValueSink& sink);

} // namespace orvane::grid
