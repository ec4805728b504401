// The export's reader of record texts, which reads the source on a thread of
// its own a few batches ahead: every text arrives for its record and line as
// the source gave it, past the reader's reuse of its batches, to the export
// and to a consumer aside, whichever of the two lags; what the source or the
// consumer aside throws reaches the export; an export that stops early is not
// held up.

#include "export/RecordTextReader.h"

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>
#include <QThread>
#include <stdexcept>

using namespace orvane::exporting;

namespace {

// Texts that tell their record and column, some empty, some long; records
// from `failAt` on throw.
class NumberedSource final : public ExportSource {
public:
    explicit NumberedSource(int records, int failAt = -1) : m_records(records), m_failAt(failAt) {}

    static QString textOf(int record, int column)
    {
        if ((record + column) % 3 == 0)
            return QString();
        return QStringLiteral("r%1 c%2 ").arg(record).arg(column).repeated(1 + (record * 7 + column) % 5);
    }

    ExportViewOptions options() const override { return {}; }
    int columnCount() const override { return 4; }
    ExportColumnInfo column(int) const override { return {}; }
    QVector<ExportBandInfo> visibleBands() const override { return {}; }
    QVector<int> visibleColumns(int) const override { return {}; }
    int headerRowCount() const override { return 2; }
    int recordCount() const override { return m_records; }
    QStringView displayText(int record, int column) const override
    {
        if (record == m_failAt)
            throw std::runtime_error("the source failed");
        m_readOn = QThread::currentThread();
        m_text = textOf(record, column);
        return m_text;
    }

    mutable QThread* m_readOn = nullptr;

private:
    int m_records;
    int m_failAt;
    mutable QString m_text;
};

const std::vector<std::vector<int>> kLines = {{0, 2}, {3, 1, 2}};

} // namespace

TEST(RecordTextReader, EveryTextComesForItsRecordAndLine)
{
    for (const int records : {0, 1, 255, 256, 257, 3000}) {
        SCOPED_TRACE(records);
        NumberedSource source(records);
        RecordTextReader reader(source, kLines, records);
        for (int r = 0; r < records; ++r) {
            // The texts of a record's first line stay valid while its second
            // is read.
            const QStringView* first = reader.texts(r, 0);
            const std::vector<QStringView> firstLine(first, first + kLines[0].size());
            const QStringView* second = reader.texts(r, 1);
            // Time for the reader to run as far ahead as it may: it must
            // not reuse the memory of the batch in use.
            if (records > 1000 && r % 256 == 0)
                QThread::msleep(20);
            for (std::size_t i = 0; i < kLines[1].size(); ++i)
                ASSERT_EQ(second[i], NumberedSource::textOf(r, kLines[1][i])) << "record " << r << ", line 1";
            for (std::size_t i = 0; i < kLines[0].size(); ++i)
                ASSERT_EQ(firstLine[i], NumberedSource::textOf(r, kLines[0][i])) << "record " << r << ", line 0";
        }
        if (records > 0) {
            EXPECT_NE(source.m_readOn, QThread::currentThread());
        }
    }
}

TEST(RecordTextReader, WhatTheSourceThrowsReachesTheExport)
{
    NumberedSource source(2000, 1500);
    RecordTextReader reader(source, kLines, 2000);
    int reached = 0;
    try {
        // The reader runs ahead as far as it may, to the failing record,
        // while the export is still batches behind.
        for (; reached < 2000; ++reached) {
            if (reached % 256 == 0)
                QThread::msleep(20);
            reader.texts(reached, 0);
        }
        ADD_FAILURE() << "no failure came through";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "the source failed");
    }
    // The failure comes with the batch that holds the failing record, not
    // before: the batches read before it are whole.
    EXPECT_LE(reached, 1500);
    EXPECT_GE(reached, 1500 / 256 * 256);
}

TEST(RecordTextReader, AnExportThatStopsEarlyIsNotHeldUp)
{
    NumberedSource source(100000);
    {
        RecordTextReader reader(source, kLines, 100000);
        EXPECT_EQ(reader.texts(0, 1)[0], NumberedSource::textOf(0, 3));
    }
    {
        RecordTextReader unread(source, kLines, 100000);
    }
    {
        RecordTextReader withAside(source, kLines, 100000, [](const QStringView*) {});
        EXPECT_EQ(withAside.texts(0, 0)[1], NumberedSource::textOf(0, 2));
    }
}

namespace {

// A record's texts as the consumer aside gets them: its lines' texts in a row.
QStringList recordTextsOf(int record)
{
    QStringList texts;
    for (const std::vector<int>& line : kLines)
        for (const int column : line)
            texts << NumberedSource::textOf(record, column);
    return texts;
}

} // namespace

TEST(RecordTextReader, TheConsumerAsideTakesEveryRecordInOrderWhicheverSideLags)
{
    const std::size_t textsPerRecord = kLines[0].size() + kLines[1].size();
    for (const bool asideLags : {false, true})
        for (const int records : {0, 1, 257, 3000}) {
            SCOPED_TRACE(testing::Message() << records << " records, aside lags: " << asideLags);
            NumberedSource source(records);
            std::vector<QStringList> taken;
            RecordTextReader reader(source, kLines, records, [&](const QStringView* texts) {
                // The texts are checked as they come: a batch reused too
                // early would show another record's texts here.
                if (asideLags && taken.size() % 256 == 0)
                    QThread::msleep(20);
                QStringList record;
                for (std::size_t i = 0; i < textsPerRecord; ++i)
                    record << texts[i].toString();
                taken.push_back(record);
            });
            for (int r = 0; r < records; ++r) {
                if (!asideLags && r % 256 == 0)
                    QThread::msleep(20);
                const QStringView* second = reader.texts(r, 1);
                ASSERT_EQ(second[0], NumberedSource::textOf(r, kLines[1][0])) << "record " << r;
            }
            reader.finishAside();
            ASSERT_EQ(taken.size(), std::size_t(records));
            for (int r = 0; r < records; ++r)
                ASSERT_EQ(taken[std::size_t(r)], recordTextsOf(r)) << "record " << r;
        }
}

TEST(RecordTextReader, WhatTheConsumerAsideThrowsComesWhenTheExportAsksForIt)
{
    NumberedSource source(2000);
    int taken = 0;
    RecordTextReader reader(source, kLines, 2000, [&](const QStringView*) {
        if (taken++ == 700)
            throw std::runtime_error("the record failed");
    });
    // The export still gets every record: the reader no longer waits for
    // the consumer that failed.
    for (int r = 0; r < 2000; ++r)
        ASSERT_EQ(reader.texts(r, 0)[1], NumberedSource::textOf(r, kLines[0][1])) << "record " << r;
    try {
        reader.finishAside();
        ADD_FAILURE() << "no failure came through";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "the record failed");
    }
    EXPECT_EQ(taken, 701);
}
