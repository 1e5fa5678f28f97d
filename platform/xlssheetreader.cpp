// The .xls (Excel 97) reader on freexl. freexl decodes the compound file, the string table and the
// cell records and tells dates from numbers by their formats; we turn its values into texts.
//
// freexl is not safe on damaged files (it can read past its buffers), so it never runs in our
// process: a forked child opens the file with freexl and sends the cell values back through a
// pipe, and this side reads them within the usual bounds. A child that crashes, hangs past the
// deadline or sends something malformed gets the file refused; the program carries on.

#include "platform/cellformat.h"
#include "platform/compoundfile.h"
#include "platform/sheetbuilder.h"

#include <QDeadlineTimer>
#include <QFile>

#include <freexl.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

QString FreexlError(int code)
{
    switch (code) {
    case FREEXL_FILE_NOT_FOUND: return QStringLiteral("the file cannot be read");
    case FREEXL_INSUFFICIENT_MEMORY: return QStringLiteral("not enough memory");
    case FREEXL_BIFF_ILLEGAL_SHEET_INDEX: return QStringLiteral("no such sheet");
    case FREEXL_INVALID_CHARACTER:
    case FREEXL_UNSUPPORTED_CHARSET: return QStringLiteral("text in an unknown character set");
    case FREEXL_CRAFTED_FILE: return QStringLiteral("a damaged or crafted file");
    default: return QStringLiteral("not a readable .xls workbook (freexl error %1)").arg(code);
    }
}

quint16 Le16(const QByteArray &data, qsizetype at)
{
    return quint16(quint8(data.at(at)) | (quint8(data.at(at + 1)) << 8));
}

quint32 Le32(const QByteArray &data, qsizetype at)
{
    return quint32(Le16(data, at)) | (quint32(Le16(data, at + 2)) << 16);
}

// freexl sizes its tables by what the file declares: a slot for every cell of each sheet's
// declared range (the DIMENSIONS records) and the string table's declared count (SST). A crafted
// file could declare far more than it holds, so the workbook stream is looked at first and such a
// file is refused before freexl sees it.
bool CheckDeclaredSizes(const QString &path, const WorkbookLimits &limits, SheetBuilder &sheet)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return sheet.Fail(QStringLiteral("cannot open %1: %2").arg(path, file.errorString()));
    if (file.size() > limits.maxFileBytes)
        return sheet.Fail(QStringLiteral("%1 is larger than %2 bytes").arg(path).arg(limits.maxFileBytes));
    const QByteArray bytes = file.readAll();
    QString error;
    const QByteArray stream =
        ReadCompoundStream(bytes, {QStringLiteral("Workbook"), QStringLiteral("Book")}, limits.maxFileBytes, error);
    if (!error.isEmpty())
        return sheet.Fail(QStringLiteral("not a readable .xls workbook: %1").arg(error));
    constexpr quint16 Dimensions = 0x0200;
    constexpr quint16 SharedStrings = 0x00FC;
    qint64 grid = 0;
    for (qsizetype at = 0; at + 4 <= stream.size();) {
        const quint16 id = Le16(stream, at);
        const quint16 length = Le16(stream, at + 2);
        const qsizetype data = at + 4;
        if (data + length > stream.size())
            break;
        if (id == Dimensions && length >= 10) {
            // Excel 97 declares 32-bit row numbers (14 bytes), Excel 5 16-bit ones (10 bytes).
            const qint64 rows = length >= 14 ? Le32(stream, data + 4) : Le16(stream, data + 2);
            const qint64 columns = length >= 14 ? Le16(stream, data + 10) : Le16(stream, data + 6);
            grid += rows * columns;
            if (grid > limits.maxXlsGridCells)
                return sheet.Fail(QStringLiteral("the workbook declares more than %1 cells").arg(limits.maxXlsGridCells));
        } else if (id == SharedStrings && length >= 8 && Le32(stream, data + 4) > quint64(limits.maxCells)) {
            return sheet.Fail(QStringLiteral("the workbook declares more than %1 strings").arg(limits.maxCells));
        }
        at = data + length;
    }
    return true;
}

// What the child sends, each message a tag byte and its fields in host byte order.
enum Tag : char {
    CellTag = 'C',    // row u32, column u16, freexl type u8, then i32, f64 or length u32 + UTF-8
    NoSheetTag = 'S', // sheet count u32: the sheet asked for does not exist
    ErrorTag = 'E',   // freexl error code i32
    DoneTag = 'D',
};

constexpr int ChildDeadlineMs = 60000;
constexpr quint32 MaxCellBytes = 1 << 20; // freexl texts are at most 32767 characters

// ---- The child: runs freexl and writes messages. Plain C calls only; it ends with _exit. ----

class ChildOutput
{
public:
    explicit ChildOutput(int fd) : m_fd(fd) {}
    template <typename T> void Put(const T &value) { Bytes(&value, sizeof value); }
    void Bytes(const void *data, size_t size)
    {
        const char *p = static_cast<const char *>(data);
        while (size > 0) {
            if (m_used == sizeof m_buffer)
                Flush();
            const size_t n = std::min(size, sizeof m_buffer - m_used);
            std::memcpy(m_buffer + m_used, p, n);
            m_used += n;
            p += n;
            size -= n;
        }
    }
    void Flush()
    {
        size_t done = 0;
        while (done < m_used) {
            const ssize_t n = ::write(m_fd, m_buffer + done, m_used - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                _exit(3); // the reading side went away
            done += size_t(n);
        }
        m_used = 0;
    }

private:
    int m_fd;
    size_t m_used = 0;
    char m_buffer[64 * 1024];
};

[[noreturn]] void DumpSheetAndExit(const char *path, unsigned short sheetIndex, int fd)
{
    static ChildOutput out(fd);
    const auto fail = [](int code) {
        out.Put(char(ErrorTag));
        out.Put(qint32(code));
        out.Flush();
        _exit(0);
    };
    const void *handle = nullptr;
    int code = freexl_open_info(path, &handle);
    if (code != FREEXL_OK)
        fail(code);
    unsigned int sheets = 0;
    freexl_get_info(handle, FREEXL_BIFF_SHEET_COUNT, &sheets);
    freexl_close(handle);
    if (sheetIndex >= sheets) {
        out.Put(char(NoSheetTag));
        out.Put(quint32(sheets));
        out.Flush();
        _exit(0);
    }
    code = freexl_open(path, &handle);
    if (code == FREEXL_OK)
        code = freexl_select_active_worksheet(handle, sheetIndex);
    unsigned int rows = 0;
    unsigned short columns = 0;
    if (code == FREEXL_OK)
        code = freexl_worksheet_dimensions(handle, &rows, &columns);
    if (code != FREEXL_OK)
        fail(code);
    for (unsigned int row = 0; row < rows; ++row) {
        for (unsigned short column = 0; column < columns; ++column) {
            FreeXL_CellValue value;
            code = freexl_get_cell_value(handle, row, column, &value);
            if (code != FREEXL_OK)
                fail(code);
            if (value.type == FREEXL_CELL_NULL)
                continue;
            out.Put(char(CellTag));
            out.Put(quint32(row));
            out.Put(quint16(column));
            out.Put(quint8(value.type));
            if (value.type == FREEXL_CELL_INT) {
                out.Put(qint32(value.value.int_value));
            } else if (value.type == FREEXL_CELL_DOUBLE) {
                out.Put(value.value.double_value);
            } else {
                const char *text = value.value.text_value ? value.value.text_value : "";
                const quint32 length = quint32(std::strlen(text));
                out.Put(length);
                out.Bytes(text, length);
            }
        }
    }
    out.Put(char(DoneTag));
    out.Flush();
    _exit(0);
}

// ---- This side: reads the child's messages into the sheet. ----

class ChildMessages
{
public:
    ChildMessages(SheetBuilder &sheet, int sheetIndex) : m_sheet(sheet), m_sheetIndex(sheetIndex) {}

    // Takes more bytes; false once the reading is over (done, refused or malformed).
    bool Feed(const char *data, qsizetype size)
    {
        m_buffer.append(data, size);
        qsizetype at = 0;
        bool more = true;
        while (more) {
            const qsizetype used = Next(at);
            if (used < 0) {
                more = false;
                m_over = true;
            } else if (used == 0) {
                break;
            } else {
                at += used;
                more = !m_over;
            }
        }
        m_buffer.remove(0, at);
        return !m_over;
    }

    bool Done() const { return m_done; }

private:
    template <typename T> bool Take(qsizetype &at, T &value) const
    {
        if (at + qsizetype(sizeof value) > m_buffer.size())
            return false;
        std::memcpy(&value, m_buffer.constData() + at, sizeof value);
        at += qsizetype(sizeof value);
        return true;
    }

    // Handles the message at `from`: its length, 0 when it is not complete yet, -1 at the end.
    qsizetype Next(qsizetype from)
    {
        qsizetype at = from;
        char tag = 0;
        if (!Take(at, tag))
            return 0;
        if (tag == DoneTag) {
            m_done = true;
            m_over = true;
            return at - from;
        }
        if (tag == ErrorTag || tag == NoSheetTag) {
            qint32 value = 0;
            if (!Take(at, value))
                return 0;
            m_over = true;
            if (tag == NoSheetTag)
                m_sheet.Fail(QStringLiteral("the workbook has no sheet %1 (it has %2)").arg(m_sheetIndex + 1).arg(value));
            else
                m_sheet.Fail(FreexlError(value));
            return at - from;
        }
        if (tag != CellTag)
            return Malformed();
        quint32 row = 0;
        quint16 column = 0;
        quint8 type = 0;
        if (!Take(at, row) || !Take(at, column) || !Take(at, type))
            return 0;
        QString text;
        if (type == FREEXL_CELL_INT) {
            qint32 number = 0;
            if (!Take(at, number))
                return 0;
            text = QString::number(number);
        } else if (type == FREEXL_CELL_DOUBLE) {
            double number = 0;
            if (!Take(at, number))
                return 0;
            text = GeneralNumberText(number);
        } else {
            quint32 length = 0;
            if (!Take(at, length))
                return 0;
            if (length > MaxCellBytes)
                return Malformed();
            if (at + qsizetype(length) > m_buffer.size())
                return 0;
            text = QString::fromUtf8(m_buffer.constData() + at, length);
            at += length;
        }
        if (!m_sheet.Put(row, column, text)) {
            m_over = true;
            return -1;
        }
        return at - from;
    }

    qsizetype Malformed()
    {
        m_sheet.Fail(QStringLiteral("the .xls reader sent something malformed"));
        m_over = true;
        return -1;
    }

    SheetBuilder &m_sheet;
    int m_sheetIndex;
    QByteArray m_buffer;
    bool m_done = false;
    bool m_over = false;
};

struct Child
{
    pid_t pid = -1;
    int fd = -1;
    ~Child()
    {
        if (fd >= 0)
            ::close(fd);
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
            }
        }
    }
};

} // namespace

WorkbookSheet ReadXlsSheet(const QString &path, int sheetIndex, const WorkbookLimits &limits)
{
    SheetBuilder sheet(limits);
    if (!CheckDeclaredSizes(path, limits, sheet))
        return sheet.Take();
    if (sheetIndex > 0xFFFF) {
        sheet.Fail(QStringLiteral("the workbook has no sheet %1").arg(sheetIndex + 1));
        return sheet.Take();
    }
    const QByteArray name = QFile::encodeName(path);
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        sheet.Fail(QStringLiteral("cannot start the .xls reader: %1").arg(QString::fromLocal8Bit(std::strerror(errno))));
        return sheet.Take();
    }
    Child child;
    child.pid = ::fork();
    if (child.pid == 0) {
        ::close(fds[0]);
        DumpSheetAndExit(name.constData(), static_cast<unsigned short>(sheetIndex), fds[1]);
    }
    ::close(fds[1]);
    child.fd = fds[0];
    if (child.pid < 0) {
        sheet.Fail(QStringLiteral("cannot start the .xls reader: %1").arg(QString::fromLocal8Bit(std::strerror(errno))));
        return sheet.Take();
    }

    ChildMessages messages(sheet, sheetIndex);
    QDeadlineTimer deadline(ChildDeadlineMs);
    QByteArray chunk(64 * 1024, Qt::Uninitialized);
    for (;;) {
        pollfd p = {child.fd, POLLIN, 0};
        const int ready = ::poll(&p, 1, int(std::max<qint64>(0, deadline.remainingTime())));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready == 0) {
            sheet.Fail(QStringLiteral("reading the .xls workbook took longer than %1 seconds").arg(ChildDeadlineMs / 1000));
            break;
        }
        const ssize_t got = ::read(child.fd, chunk.data(), size_t(chunk.size()));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            sheet.Fail(QStringLiteral("the .xls workbook is damaged (its reader stopped)"));
            break;
        }
        if (!messages.Feed(chunk.constData(), got))
            break;
    }
    if (messages.Done()) {
        // Reap the child that finished on its own.
        int status = 0;
        while (::waitpid(child.pid, &status, 0) < 0 && errno == EINTR) {
        }
        child.pid = -1;
    }
    return sheet.Take();
}
