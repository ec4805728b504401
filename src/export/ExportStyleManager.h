#pragma once
// The style registry of one export: an ordered list of distinct cell styles,
// addressed by small indices (0, 1, 2, ... in the order they were first
// added). Each export provider owns its own; the workbook writers turn the
// list into their font and format records in that order.

#include "export/ExportCellStyle.h"

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace orvane::exporting {

class TcxExportStyleManager {
public:
    // Fills style.StyleHash and returns the index of an equal registered
    // style, or registers a copy and returns its new index. Equality is that
    // of the records (StyleHash aside); the hash only finds candidates.
    int AddStyle(ExportCellStyle& style);
    // The style at a registered index. Throws EcxExportData for any other.
    const ExportCellStyle& StyleAt(int index) const;
    int Count() const { return int(m_styles.size()); }

private:
    std::vector<ExportCellStyle> m_styles;
    std::unordered_multimap<std::uint32_t, int> m_byHash;
};

} // namespace orvane::exporting
