#include "export/ExportStyleManager.h"

#include "common/Errors.h"

namespace orvane::exporting {

int TcxExportStyleManager::AddStyle(ExportCellStyle& style)
{
    style.StyleHash = styleHash(style);
    auto [first, last] = m_byHash.equal_range(style.StyleHash);
    for (auto it = first; it != last; ++it) {
        if (m_styles[std::size_t(it->second)] == style)
            return it->second;
    }
    const int index = int(m_styles.size());
    m_styles.push_back(style);
    m_byHash.emplace(style.StyleHash, index);
    return index;
}

const ExportCellStyle& TcxExportStyleManager::StyleAt(int index) const
{
    if (index < 0 || std::size_t(index) >= m_styles.size())
        throw EcxExportData(QStringLiteral("Style index %1 is not registered").arg(index));
    return m_styles[std::size_t(index)];
}

} // namespace orvane::exporting
