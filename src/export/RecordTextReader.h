#pragma once
// Reads the texts of an export's records from its source on a thread of its
// own, batches of records ahead of the sheet being filled: the source's side
// (a grid fetching rows from its table and formatting their texts) and the
// writer's side (cells, the record of exported texts) then run on two cores
// at once.
//
// The source is read from that thread only, records in order, while the
// export waits on the reader; nothing else may use the source meanwhile.
// The reader's thread has stopped when texts() returns for the last record,
// or when the reader is destroyed.

#include "export/ExportSource.h"

#include <QStringView>

#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace orvane::exporting {

class RecordTextReader {
public:
    // lines: the source's columns of each header line, as displayTexts
    // takes them; the records are 0 to recordCount - 1.
    RecordTextReader(const ExportSource& source, std::vector<std::vector<int>> lines, int recordCount);
    ~RecordTextReader();
    RecordTextReader(const RecordTextReader&) = delete;
    RecordTextReader& operator=(const RecordTextReader&) = delete;

    // The texts of a record's header line, one per column of the line, in
    // an array the next call fills again; the texts themselves stay valid
    // until a later record is asked for. The records are asked for in order.
    // What the source threw, throws here.
    const QStringView* texts(int record, int line);

private:
    static constexpr int kBatchRecords = 256;
    static constexpr int kBatches = 3; // filled ahead or being used

    // The texts of kBatchRecords records, one after another.
    struct Batch {
        std::vector<char16_t> chars;
        std::vector<std::uint32_t> ends; // where each text ends in chars
    };

    void readAll();
    void readBatch(int first, Batch& batch);
    void waitForBatch(int index);
    void stop();

    const ExportSource& m_source;
    const std::vector<std::vector<int>> m_lines;
    std::vector<std::size_t> m_lineStart; // each line's first text among a record's
    std::size_t m_textsPerRecord = 0;
    const int m_recordCount;
    const int m_batchCount;

    Batch m_batches[kBatches];
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_filled = 0;   // batches read (guarded by m_mutex)
    int m_released = 0; // batches the export is done with (guarded)
    bool m_stopping = false;
    std::exception_ptr m_failure;

    int m_current = -1; // the batch the export reads from
    std::vector<QStringView> m_views;
    std::thread m_thread;
};

} // namespace orvane::exporting
