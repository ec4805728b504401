#include "common/ReplacingFile.h"

#include <QDir>

#include <cerrno>
#ifdef _WIN32
#include <windows.h>
#endif
#ifdef __linux__
#include <QFile>
#include <fcntl.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#endif

namespace orvane {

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
    // most of it is on the disk by the time commit() asks. This only starts
    // the writes (it neither waits nor reports): commit()'s sync still
    // decides whether the file is whole.
    constexpr qint64 kWriteBackChunk = qint64(8) << 20;
    const qint64 end = m_file.pos();
    if (end - m_writeBackFrom < kWriteBackChunk)
        return;
    const int fd = m_file.handle();
    if (fd >= 0)
        ::sync_file_range(fd, m_writeBackFrom, end - m_writeBackFrom, SYNC_FILE_RANGE_WRITE);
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
