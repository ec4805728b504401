#include "export/RecordTextReader.h"

#include <algorithm>
#include <cstring>

namespace orvane::exporting {

RecordTextReader::RecordTextReader(const ExportSource& source, std::vector<std::vector<int>> lines, int recordCount)
    : m_source(source), m_lines(std::move(lines)), m_recordCount(std::max(recordCount, 0)),
      m_batchCount((m_recordCount + kBatchRecords - 1) / kBatchRecords)
{
    for (const std::vector<int>& line : m_lines) {
        m_lineStart.push_back(m_textsPerRecord);
        m_textsPerRecord += line.size();
    }
    if (m_batchCount == 0)
        return;
    m_thread = std::thread([this] { readAll(); });
}

RecordTextReader::~RecordTextReader() { stop(); }

void RecordTextReader::stop()
{
    if (!m_thread.joinable())
        return;
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_changed.notify_all();
    m_thread.join();
}

void RecordTextReader::readAll()
{
    for (int index = 0; index < m_batchCount; ++index) {
        {
            // A batch's memory is used again once the export has moved past
            // the batch that had it.
            std::unique_lock lock(m_mutex);
            m_changed.wait(lock, [&] { return m_stopping || index < m_released + kBatches; });
            if (m_stopping)
                return;
        }
        try {
            readBatch(index * kBatchRecords, m_batches[index % kBatches]);
        } catch (...) {
            {
                const std::lock_guard lock(m_mutex);
                m_failure = std::current_exception();
            }
            m_changed.notify_all();
            return;
        }
        {
            const std::lock_guard lock(m_mutex);
            m_filled = index + 1;
        }
        m_changed.notify_all();
    }
}

void RecordTextReader::readBatch(int first, Batch& batch)
{
    batch.chars.clear();
    batch.ends.clear();
    std::vector<QStringView> texts;
    const int end = std::min(m_recordCount, first + kBatchRecords);
    for (int record = first; record < end; ++record)
        for (const std::vector<int>& columns : m_lines) {
            texts.resize(columns.size());
            m_source.displayTexts(record, columns.data(), int(columns.size()), texts.data());
            // Most of a record's texts are empty: the line's characters are
            // made room for at once and copied text by text.
            std::size_t at = batch.chars.size();
            std::size_t length = 0;
            for (const QStringView text : texts)
                length += std::size_t(text.size());
            batch.chars.resize(at + length);
            std::size_t slot = batch.ends.size();
            batch.ends.resize(slot + texts.size());
            for (const QStringView text : texts) {
                if (!text.isEmpty())
                    std::memcpy(batch.chars.data() + at, text.utf16(), std::size_t(text.size()) * sizeof(char16_t));
                at += std::size_t(text.size());
                batch.ends[slot++] = std::uint32_t(at);
            }
        }
}

void RecordTextReader::waitForBatch(int index)
{
    std::unique_lock lock(m_mutex);
    // Every batch before this one is done with.
    m_released = index;
    m_changed.notify_all();
    m_changed.wait(lock, [&] { return m_filled > index || m_failure; });
    // A failure further on waits until the export gets there: the batches
    // read before it are whole.
    if (m_filled <= index)
        std::rethrow_exception(m_failure);
    m_current = index;
}

const QStringView* RecordTextReader::texts(int record, int line)
{
    const int index = record / kBatchRecords;
    if (index != m_current)
        waitForBatch(index);
    const Batch& batch = m_batches[index % kBatches];
    const std::size_t first =
        std::size_t(record - index * kBatchRecords) * m_textsPerRecord + m_lineStart[std::size_t(line)];
    m_views.resize(m_lines[std::size_t(line)].size());
    for (std::size_t i = 0; i < m_views.size(); ++i) {
        const std::uint32_t from = first + i == 0 ? 0 : batch.ends[first + i - 1];
        m_views[i] = QStringView(batch.chars.data() + from, qsizetype(batch.ends[first + i] - from));
    }
    return m_views.data();
}

} // namespace orvane::exporting
