// Workbooks the size of a large check-in export: rows of twelve cells written with WorkbookWriter
// and read back with ReadWorkbookSheet, each against the real limit in the same run: the same cells
// written straight through libxlsxwriter, and the sheet part only inflated with libzip and parsed
// with expat keeping every cell value.
// Every phase runs in a child process of its own, so each peak memory figure is that phase's alone.
//   workbook_bench [rows] [runs] [read]   with "read", the workbook is written once and only reading is measured
#include "bench/lxwlimit.h"
#include "platform/workbookreader.h"
#include "platform/workbookwriter.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <expat.h>
#include <zip.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <functional>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int Columns = 12;

QString IdText(int row)
{
    return QStringLiteral("%1").arg(row % 5000 + 1, 6, 10, QLatin1Char('0'));
}

QDateTime Punch(int row)
{
    return QDateTime(QDate(2024, 1, 1).addDays(row / 4000), QTime(7, 0).addSecs((row % 4000) * 7));
}

void WriteOurs(const QString &path, int rows)
{
    WorkbookWriter writer;
    writer.Open(path);
    writer.AddSheet(QStringLiteral("Records"));
    QList<WorkbookCell> cells;
    for (int row = 0; row < rows; ++row) {
        cells.clear();
        cells << WorkbookCell::Text(IdText(row)) << WorkbookCell::Text(QStringLiteral("员工%1").arg(row % 5000))
              << WorkbookCell::Text(QStringLiteral("生产部")) << WorkbookCell::DateTime(Punch(row))
              << WorkbookCell::Text(QString::number(row % 40 + 1)) << WorkbookCell::Text(QStringLiteral("上班"))
              << WorkbookCell::Text(QStringLiteral("指纹"))
              << WorkbookCell::Number(36.5 + (row % 10) / 10.0, QStringLiteral("0.0"))
              << WorkbookCell::Text(QStringLiteral("正常")) << WorkbookCell::Number(row % 3) << WorkbookCell::Text(QString())
              << WorkbookCell::Text(QStringLiteral("备注 %1").arg(row));
        writer.WriteRow(cells);
    }
    const QString error = writer.Close();
    if (!error.isEmpty())
        std::fprintf(stderr, "write failed: %s\n", qPrintable(error));
}

// The same cells straight through libxlsxwriter in constant memory mode.
void WriteRaw(const QString &path, int rows)
{
    LxwLimit limit(path, "Records");
    lxw_worksheet *sheet = limit.sheet;
    lxw_format *text = limit.text, *stamp = limit.stamp;
    lxw_format *decimal = workbook_add_format(limit.workbook);
    format_set_num_format(decimal, "0.0");
    for (int row = 0; row < rows; ++row) {
        const QDateTime punch = Punch(row);
        lxw_datetime when = {punch.date().year(), punch.date().month(),  punch.date().day(),
                             punch.time().hour(), punch.time().minute(), double(punch.time().second())};
        worksheet_write_string(sheet, row, 0, IdText(row).toUtf8().constData(), text);
        worksheet_write_string(sheet, row, 1, QStringLiteral("员工%1").arg(row % 5000).toUtf8().constData(), text);
        worksheet_write_string(sheet, row, 2, "生产部", text);
        worksheet_write_datetime(sheet, row, 3, &when, stamp);
        worksheet_write_string(sheet, row, 4, QByteArray::number(row % 40 + 1).constData(), text);
        worksheet_write_string(sheet, row, 5, "上班", text);
        worksheet_write_string(sheet, row, 6, "指纹", text);
        worksheet_write_number(sheet, row, 7, 36.5 + (row % 10) / 10.0, decimal);
        worksheet_write_string(sheet, row, 8, "正常", text);
        worksheet_write_number(sheet, row, 9, row % 3, nullptr);
        worksheet_write_string(sheet, row, 10, "", text);
        worksheet_write_string(sheet, row, 11, QStringLiteral("备注 %1").arg(row).toUtf8().constData(), text);
    }
    limit.Close();
}

void ReadOurs(const QString &path, int rows)
{
    const WorkbookSheet sheet = ReadWorkbookSheet(path, 0);
    if (!sheet.error.isEmpty() || sheet.rows.size() != rows)
        std::fprintf(stderr, "read failed: %s (%lld rows)\n", qPrintable(sheet.error), static_cast<long long>(sheet.rows.size()));
}

// What any reader of the file has to do at least: inflate the sheet part with libzip and, with
// values, parse it with expat keeping the text of every cell (its <v>, or the <t> of an inline
// string) as a string of its own.
struct KeptValues
{
    std::vector<std::string> values;
    std::string current;
    int depth = 0; // inside <v> or <t>
};

void XMLCALL KeepStart(void *data, const XML_Char *name, const XML_Char **)
{
    auto *kept = static_cast<KeptValues *>(data);
    if (std::strcmp(name, "v") == 0 || std::strcmp(name, "t") == 0)
        ++kept->depth;
}

void XMLCALL KeepEnd(void *data, const XML_Char *name)
{
    auto *kept = static_cast<KeptValues *>(data);
    if ((std::strcmp(name, "v") == 0 || std::strcmp(name, "t") == 0) && kept->depth > 0) {
        --kept->depth;
        kept->values.push_back(std::move(kept->current));
        kept->current.clear();
    }
}

void XMLCALL KeepText(void *data, const XML_Char *text, int size)
{
    auto *kept = static_cast<KeptValues *>(data);
    if (kept->depth > 0)
        kept->current.append(text, std::size_t(size));
}

void InflateOnly(const QString &path, bool values, int rows)
{
    int code = 0;
    zip_t *zip = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &code);
    zip_file_t *file = zip ? zip_fopen(zip, "xl/worksheets/sheet1.xml", 0) : nullptr;
    std::vector<char> chunk(64 * 1024);
    qint64 total = 0;
    KeptValues kept;
    XML_Parser parser = XML_ParserCreate(nullptr);
    XML_SetUserData(parser, &kept);
    XML_SetElementHandler(parser, KeepStart, KeepEnd);
    XML_SetCharacterDataHandler(parser, KeepText);
    bool parsed = true;
    for (zip_int64_t got; file && (got = zip_fread(file, chunk.data(), chunk.size())) > 0;) {
        total += got;
        if (values && XML_Parse(parser, chunk.data(), int(got), XML_FALSE) != XML_STATUS_OK)
            parsed = false;
    }
    if (values && XML_Parse(parser, nullptr, 0, XML_TRUE) != XML_STATUS_OK)
        parsed = false;
    XML_ParserFree(parser);
    if (file)
        zip_fclose(file);
    if (zip)
        zip_discard(zip);
    // At least eleven of the twelve cells of a row hold a value (the empty text may be left out).
    if (total == 0 || !parsed || (values && kept.values.size() < std::size_t(rows) * (Columns - 1)))
        std::fprintf(stderr, "inflate failed (%zu values)\n", kept.values.size());
}

struct Measure
{
    qint64 ms = 0;
    long peakKb = 0;
};

// Runs the phase in a child process: its time and its own peak resident memory.
Measure RunInChild(const std::function<void()> &phase)
{
    int fds[2];
    if (pipe(fds) != 0)
        return {};
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        QElapsedTimer timer;
        timer.start();
        phase();
        rusage usage = {};
        getrusage(RUSAGE_SELF, &usage);
        const Measure result = {timer.elapsed(), usage.ru_maxrss};
        const ssize_t written = write(fds[1], &result, sizeof result);
        _exit(written == sizeof result ? 0 : 1);
    }
    close(fds[1]);
    Measure result;
    if (read(fds[0], &result, sizeof result) != sizeof result)
        result = {};
    close(fds[0]);
    waitpid(pid, nullptr, 0);
    return result;
}

void Report(const char *what, std::vector<Measure> runs, const std::vector<Measure> *limit)
{
    std::sort(runs.begin(), runs.end(), [](const Measure &a, const Measure &b) { return a.ms < b.ms; });
    const Measure &min = runs.front();
    const Measure &median = runs.at(runs.size() / 2);
    long peak = 0;
    for (const Measure &m : runs)
        peak = std::max(peak, m.peakKb);
    std::printf("%-34s min %6lld ms  median %6lld ms  peak memory %7ld kB", what, static_cast<long long>(min.ms),
                static_cast<long long>(median.ms), peak);
    if (limit) {
        std::vector<Measure> sorted = *limit;
        std::sort(sorted.begin(), sorted.end(), [](const Measure &a, const Measure &b) { return a.ms < b.ms; });
        const double base = std::max<qint64>(1, sorted.at(sorted.size() / 2).ms);
        std::printf("  (%.2fx the limit's median)", double(median.ms) / base);
    }
    std::printf("\n");
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int rows = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 100000;
    const int runs = argc > 2 ? std::max(1, QString::fromLocal8Bit(argv[2]).toInt()) : 5;
    QTemporaryDir dir;
    const QString ours = dir.filePath(QStringLiteral("ours.xlsx"));
    const QString raw = dir.filePath(QStringLiteral("raw.xlsx"));
    std::printf("%d rows of %d cells, %d runs each\n", rows, Columns, runs);

    const bool readOnly = argc > 3 && QByteArray(argv[3]) == "read";
    std::vector<Measure> writeRaw, writeOurs, inflate, tokens, readOurs;
    if (readOnly)
        RunInChild([&] { WriteOurs(ours, rows); });
    for (int run = 0; run < runs; ++run) {
        if (!readOnly) {
            writeRaw.push_back(RunInChild([&] { WriteRaw(raw, rows); }));
            writeOurs.push_back(RunInChild([&] { WriteOurs(ours, rows); }));
        }
        inflate.push_back(RunInChild([&] { InflateOnly(ours, false, rows); }));
        tokens.push_back(RunInChild([&] { InflateOnly(ours, true, rows); }));
        readOurs.push_back(RunInChild([&] { ReadOurs(ours, rows); }));
    }
    if (!readOnly) {
        Report("libxlsxwriter straight (limit)", writeRaw, nullptr);
        Report("WorkbookWriter", writeOurs, &writeRaw);
    }
    Report("inflate the sheet only (limit)", inflate, nullptr);
    Report("inflate, expat, keep values (limit)", tokens, nullptr);
    Report("ReadWorkbookSheet", readOurs, &tokens);
    std::printf("file size %lld bytes\n", static_cast<long long>(QFile(ours).size()));
    return 0;
}
