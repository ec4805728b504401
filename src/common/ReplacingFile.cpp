#include "common/ReplacingFile.h"

#include <QDir>

#include <cerrno>
#ifdef _WIN32
#include <windows.h>
#endif
#ifdef __linux__
#include <QFile>
#include <condition_variable>
#include <fcntl.h>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <unistd.h>
#endif

namespace orvane {

#ifdef __linux__
// Flushes a file being written to the disk on a thread of its own, again and
// again while it grows, so that the sync that completes the file finds
// little left to do: a disk flush costs about as long as the data it still
// has to put down. The flushes go through a descriptor of their own, opened
// anew on the file: a write error they meet is then still reported to the
// writer's own sync, which decides whether the file is whole.
class ReplacingFile::DiskFlusher {
public:
    explicit DiskFlusher(int fd)
    {
        const std::string path = "/proc/self/fd/" + std::to_string(fd);
        m_fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (m_fd < 0)
            return;
        try {
            m_thread = std::thread([this] { run(); });
        } catch (const std::system_error&) {
            // No thread to spare: the final sync does all of it.
        }
    }
    ~DiskFlusher()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        m_wake.notify_one();
        if (m_thread.joinable())
            m_thread.join();
        if (m_fd >= 0)
            ::close(m_fd);
    }
    DiskFlusher(const DiskFlusher&) = delete;
    DiskFlusher& operator=(const DiskFlusher&) = delete;

    // What was written so far is to be flushed, after any flush under way.
    void request()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_pending = true;
        }
        m_wake.notify_one();
    }

private:
    void run()
    {
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_wake.wait(lock, [this] { return m_pending || m_stopping; });
            if (m_stopping)
                return;
            m_pending = false;
            lock.unlock();
            ::fdatasync(m_fd); // its errors come to the final sync as well
            lock.lock();
        }
    }

    int m_fd = -1;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_pending = false;
    bool m_stopping = false;
    std::thread m_thread;
};
#else
class ReplacingFile::DiskFlusher {};
#endif

bool isNoSpaceError(int systemError)
{
#ifdef _WIN32
    if (systemError == ERROR_DISK_FULL || systemError == ERROR_HANDLE_DISK_FULL)
        return true;
#endif
#ifdef EDQUOT
    if (systemError == EDQUOT)
        return true;
#endif
    return systemError == ENOSPC;
}

bool lastSystemErrorIsNoSpace()
{
#ifdef _WIN32
    if (isNoSpaceError(int(GetLastError())))
        return true;
#endif
    return isNoSpaceError(errno);
}

QString fileWriteFailure(const QString& fileName, const QString& reason, bool noSpace)
{
    const QString name = QDir::toNativeSeparators(fileName);
    if (noSpace)
        return QStringLiteral("The disk is full: \"%1\" could not be written; a file of that name that was there "
                              "before is left as it was")
            .arg(name);
    return QStringLiteral("Cannot write file \"%1\": %2; a file of that name that was there before is left as it was")
        .arg(name, reason);
}

ReplacingFile::ReplacingFile(const QString& fileName) : m_fileName(fileName), m_file(fileName)
{
    // Writes go to the disk as they are made, so that a full disk shows at
    // the write that found it, with the system's reason still at hand.
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        const bool noSpace = lastSystemErrorIsNoSpace();
        if (noSpace)
            throw FileWriteError(fileWriteFailure(m_fileName, m_file.errorString(), true));
        throw FileWriteError(QStringLiteral("Cannot create file \"%1\": %2")
                                 .arg(QDir::toNativeSeparators(m_fileName), m_file.errorString()));
    }
}

ReplacingFile::~ReplacingFile() = default;

void ReplacingFile::fail()
{
    const bool noSpace = lastSystemErrorIsNoSpace();
    const QString reason = m_file.errorString();
    m_file.cancelWriting();
    throw FileWriteError(fileWriteFailure(m_fileName, reason, noSpace));
}

void ReplacingFile::write(const char* data, qint64 size)
{
    while (size > 0) {
        const qint64 done = m_file.write(data, size);
        if (done <= 0)
            fail();
        data += done;
        size -= done;
    }
    startWriteBack();
}

void ReplacingFile::startWriteBack()
{
#ifdef __linux__
    // commit() waits until the whole file is on the disk. Left alone, the
    // system would begin writing a large file out only then, and the user
    // would wait for all of it; started while the rest is still being made,
    // and flushed aside as it grows, most of it is on the disk by the time
    // commit() asks. Neither waits nor reports: commit()'s sync still
    // decides whether the file is whole.
    constexpr qint64 kWriteBackChunk = qint64(8) << 20;
    const qint64 end = m_file.pos();
    if (end - m_writeBackFrom < kWriteBackChunk)
        return;
    const int fd = m_file.handle();
    if (fd >= 0) {
        ::sync_file_range(fd, m_writeBackFrom, end - m_writeBackFrom, SYNC_FILE_RANGE_WRITE);
        if (!m_flusher)
            m_flusher = std::make_unique<DiskFlusher>(fd);
        m_flusher->request();
    }
    m_writeBackFrom = end;
#endif
}

void ReplacingFile::seek(qint64 position)
{
    if (!m_file.seek(position))
        fail();
}

void ReplacingFile::commit()
{
#ifdef __linux__
    // Renaming the new file over the old one also frees the old one's
    // blocks and cached pages, tens of milliseconds for a large workbook.
    // Held open, the old file is freed only when it is closed, and that is
    // done aside, on a thread of its own.
    const int oldFile = ::open(QFile::encodeName(m_fileName).constData(), O_PATH | O_CLOEXEC);
#endif
    const bool committed = m_file.commit();
    const bool noSpace = !committed && lastSystemErrorIsNoSpace();
    m_flusher.reset(); // its last flush is part of the one commit() made
#ifdef __linux__
    if (oldFile >= 0) {
        try {
            std::thread([oldFile] { ::close(oldFile); }).detach();
        } catch (const std::system_error&) {
            ::close(oldFile); // no thread to spare: the file is in place all the same
        }
    }
#endif
    if (!committed)
        throw FileWriteError(fileWriteFailure(m_fileName, m_file.errorString(), noSpace));
}

} // namespace orvane
