#pragma once
// Reads the texts of an export's records from its source on a thread of its
// own, batches of records ahead of the sheet being filled: the source's side
// (a grid fetching rows from its table and formatting their texts) and the
// writer's side (cells, the record of exported texts) then run on two cores
// at once.
//
// A second consumer may take every record's texts aside, on a thread of its
// own (the export's record of digests): it keeps up with the reader, not
// with the sheet, and the batches wait for both.
//
// The source is read from that thread only, records in order, while the
// export waits on the reader; nothing else may use the source meanwhile.
// The reader's thread has stopped when texts() returns for the last record,
// or when the reader is destroyed.

#include "export/ExportSource.h"

#include <QStringView>

#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace orvane::exporting {

class RecordTextReader {
public:
    // The texts of one record, all its lines one after another.
    using AsideConsumer = std::function<void(const QStringView* recordTexts)>;

    // lines: the source's columns of each header line, as displayTexts
    // takes them; the records are 0 to recordCount - 1. aside, where given,
    // is called with every record in order, on a thread of its own.
    RecordTextReader(const ExportSource& source, std::vector<std::vector<int>> lines, int recordCount,
                     AsideConsumer aside = {});
    ~RecordTextReader();
    RecordTextReader(const RecordTextReader&) = delete;
    RecordTextReader& operator=(const RecordTextReader&) = delete;

    // The texts of a record's header line, one per column of the line, in
    // an array the next call fills again; the texts themselves stay valid
    // until a later record is asked for. The records are asked for in order.
    // What the source threw, throws here.
    const QStringView* texts(int record, int line);

    // Waits until the aside consumer has taken every record; what it threw,
    // throws here.
    void finishAside();

private:
    static constexpr int kBatchRecords = 256;
    static constexpr int kBatches = 4; // filled ahead or being used

    // The texts of kBatchRecords records, one after another.
    struct Batch {
        std::vector<char16_t> chars;
        std::vector<std::uint32_t> ends; // where each text ends in chars
    };

    void readAll();
    void readBatch(int first, Batch& batch);
    void passAside();
    // The views of a batch's texts from one of them on, into views.
    static void viewTexts(const Batch& batch, std::size_t first, std::size_t count, QStringView* views);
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
    int m_filled = 0;      // batches read (guarded by m_mutex)
    int m_released = 0;    // batches the export is done with (guarded)
    int m_passedAside = 0; // batches the aside consumer is done with (guarded)
    bool m_stopping = false;
    std::exception_ptr m_failure;
    std::exception_ptr m_asideFailure;

    int m_current = -1; // the batch the export reads from
    std::vector<QStringView> m_views;
    AsideConsumer m_aside;
    std::thread m_thread;
    std::thread m_asideThread;
};

} // namespace orvane::exporting
