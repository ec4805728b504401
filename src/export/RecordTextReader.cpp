#include "export/RecordTextReader.h"

#include <algorithm>
#include <cstring>

namespace orvane::exporting {

RecordTextReader::RecordTextReader(const ExportSource& source, std::vector<std::vector<int>> lines, int recordCount,
                                   AsideConsumer aside)
    : m_source(source), m_lines(std::move(lines)), m_recordCount(std::max(recordCount, 0)),
      m_batchCount((m_recordCount + kBatchRecords - 1) / kBatchRecords), m_aside(std::move(aside))
{
    for (const std::vector<int>& line : m_lines) {
        m_lineStart.push_back(m_textsPerRecord);
        m_textsPerRecord += line.size();
    }
    if (m_batchCount == 0)
        return;
    // Without an aside consumer no batch waits for one.
    if (!m_aside)
        m_passedAside = m_batchCount;
    m_thread = std::thread([this] { readAll(); });
    if (m_aside)
        m_asideThread = std::thread([this] { passAside(); });
}

RecordTextReader::~RecordTextReader() { stop(); }

void RecordTextReader::stop()
{
    if (!m_thread.joinable() && !m_asideThread.joinable())
        return;
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_changed.notify_all();
    if (m_thread.joinable())
        m_thread.join();
    if (m_asideThread.joinable())
        m_asideThread.join();
}

void RecordTextReader::readAll()
{
    for (int index = 0; index < m_batchCount; ++index) {
        {
            // A batch's memory is used again once the export has moved past
            // the batch that had it.
            std::unique_lock lock(m_mutex);
            m_changed.wait(lock, [&] { return m_stopping || index < std::min(m_released, m_passedAside) + kBatches; });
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
    // The batch's vectors keep their size from one use to the next, so that
    // their memory is not cleared again each time before it is written.
    std::size_t at = 0;   // characters used
    std::size_t slot = 0; // texts read
    std::vector<QStringView> texts;
    const int end = std::min(m_recordCount, first + kBatchRecords);
    for (int record = first; record < end; ++record)
        for (const std::vector<int>& columns : m_lines) {
            texts.resize(columns.size());
            m_source.displayTexts(record, columns.data(), int(columns.size()), texts.data());
            // Most of a record's texts are empty: the line's characters are
            // made room for at once and copied text by text.
            std::size_t length = 0;
            for (const QStringView text : texts)
                length += std::size_t(text.size());
            if (batch.chars.size() < at + length)
                batch.chars.resize(std::max(at + length, 2 * batch.chars.size()));
            if (batch.ends.size() < slot + texts.size())
                batch.ends.resize(std::max(slot + texts.size(), 2 * batch.ends.size()));
            for (const QStringView text : texts) {
                if (!text.isEmpty())
                    std::memcpy(batch.chars.data() + at, text.utf16(), std::size_t(text.size()) * sizeof(char16_t));
                at += std::size_t(text.size());
                batch.ends[slot++] = std::uint32_t(at);
            }
        }
}

void RecordTextReader::passAside()
{
    std::vector<QStringView> views(m_textsPerRecord);
    for (int index = 0; index < m_batchCount; ++index) {
        {
            std::unique_lock lock(m_mutex);
            m_changed.wait(lock, [&] { return m_stopping || m_failure || m_filled > index; });
            // Where the reader failed, the export hears of it from texts().
            if (m_stopping || m_filled <= index)
                return;
        }
        try {
            const Batch& batch = m_batches[index % kBatches];
            const int records = std::min(kBatchRecords, m_recordCount - index * kBatchRecords);
            for (int r = 0; r < records; ++r) {
                viewTexts(batch, std::size_t(r) * m_textsPerRecord, m_textsPerRecord, views.data());
                m_aside(views.data());
            }
        } catch (...) {
            {
                // The reader goes on for the export without waiting for
                // this consumer any more; finishAside() tells of the failure.
                const std::lock_guard lock(m_mutex);
                m_asideFailure = std::current_exception();
                m_passedAside = m_batchCount;
            }
            m_changed.notify_all();
            return;
        }
        {
            const std::lock_guard lock(m_mutex);
            m_passedAside = index + 1;
        }
        m_changed.notify_all();
    }
}

void RecordTextReader::finishAside()
{
    if (m_asideThread.joinable())
        m_asideThread.join();
    if (m_asideFailure)
        std::rethrow_exception(m_asideFailure);
}

void RecordTextReader::viewTexts(const Batch& batch, std::size_t first, std::size_t count, QStringView* views)
{
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint32_t from = first + i == 0 ? 0 : batch.ends[first + i - 1];
        views[i] = QStringView(batch.chars.data() + from, qsizetype(batch.ends[first + i] - from));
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
    viewTexts(batch, first, m_views.size(), m_views.data());
    return m_views.data();
}

} // namespace orvane::exporting
