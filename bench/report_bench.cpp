// Speed of the built-in reports: report 1 over 100,000 check-in rows and report 5 over 1,000
// employees, laid out from the data module's tables and written as PDF. Each step is set against
// the bare Qt work it cannot avoid: reading the same rows' values, and drawing the same texts at the
// same places straight into a QPdfWriter.
//   report_bench [runs] [records] [employees] [folder to keep the PDFs in]
#include "attendance/publish.h"
#include "bench/benchstats.h"
#include "attendance/report/reportopening.h"
#include "attendance/report/reportpainter.h"
#include "core/db/datamodule.h"
#include "platform/appdir.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

Stats Measure(int runs, const std::function<void()> &work)
{
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        work();
        ms.push_back(t.nsecsElapsed() / 1e6);
    }
    return Of(ms);
}

void Line(const char *what, const Stats &s, size_t pages, const Stats &limit)
{
    std::printf("  %-26s min %8.1f ms  median %8.1f ms  %8.0f pages/s (median)  x%.2f of the bare Qt work\n", what, s.min,
                s.median, pages / (s.median / 1000), s.median / limit.median);
}

// The same texts at the same places, drawn straight into a PDF writer with one font.
void BarePdf(const TPreparedReport &report)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setResolution(600);
    writer.setPageLayout(ReportPageLayout(report));
    QPainter painter(&writer);
    QFont font(QStringLiteral("WenQuanYi Micro Hei"));
    font.setPointSizeF(9);
    painter.setFont(font);
    const double px = writer.logicalDpiX() / 25.4;
    for (size_t p = 0; p < report.Pages.size(); ++p) {
        if (p)
            writer.newPage();
        for (const TLayoutItem &item : report.Pages[p].Items)
            painter.drawText(QRectF(item.Rect.x() * px, item.Rect.y() * px, item.Rect.width() * px, item.Rect.height() * px),
                             Qt::AlignLeft | Qt::AlignVCenter, item.Text);
    }
}

// Every field of every row read as text: what any report of these rows must do at least.
size_t BareRead(TDataSet &set)
{
    size_t chars = 0;
    for (set.first(); !set.eof(); set.next())
        for (int f = 0; f < set.fieldCount(); ++f)
            chars += size_t(set.value(f).toString().size());
    return chars;
}

void Bench(const char *title, BuiltinReport which, TDataSet &set, TDM &dm, int runs, const QString &folder)
{
    TReportOpening opening;
    const Stats read = Measure(runs, [&] { BareRead(set); });
    const Stats layout = Measure(runs, [&] { opening = OpenBuiltinReport(which, dm, QDate(2024, 3, 1), QDate(2024, 3, 31)); });
    if (opening.Result != TReportOpening::Outcome::Ready) {
        std::printf("%s: %s\n", title, qPrintable(opening.Error));
        return;
    }
    const size_t pages = opening.Prepared.Pages.size();
    size_t items = 0;
    for (const TPreparedPage &p : opening.Prepared.Pages)
        items += p.Items.size();
    const Stats bare = Measure(runs, [&] { BarePdf(opening.Prepared); });
    QString error;
    const QString path = folder + QStringLiteral("/report%1.pdf").arg(int(which));
    const Stats pdf = Measure(runs, [&] {
        if (!ExportReportPdf(opening.Prepared, path, opening.Caption, &error))
            std::printf("export failed: %s\n", qPrintable(error));
    });
    std::printf("%s: %d rows, %zu pages, %zu placed texts, PDF %lld kB\n", title, set.recordCount(), pages, items,
                static_cast<long long>(QFileInfo(path).size() / 1024));
    Line("layout", layout, pages, read);
    Line("PDF", pdf, pages, bare);
    const Stats total{layout.min + pdf.min, layout.median + pdf.median};
    const Stats limit{read.min + bare.min, read.median + bare.median};
    Line("layout and PDF", total, pages, limit);
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("offscreen"));
    QGuiApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 3;
    const int records = argc > 2 ? std::max(1, atoi(argv[2])) : 100000;
    const int employees = argc > 3 ? std::max(1, atoi(argv[3])) : 1000;
    QTemporaryDir folder;
    SetAppDir(folder.path()); // no Reports/ folder: the built-in definitions
    const QString output = argc > 4 ? QString::fromLocal8Bit(argv[4]) : folder.path();
    LoginUser.Name = QStringLiteral("ADMIN");
    LoginUser.Power[ReportRightsWord] = 1 | (1 << ReportRightsItem);

    // The tables a run leaves: 50 check-ins per employee for report 1, one summary row each for report 5.
    TAttendanceTables tables;
    const int perEmployee = 50;
    for (int i = 0; i < records; ++i) {
        TRecordRow &r = tables.MemRecord2.emplace_back();
        const int emp = i / perEmployee;
        r.Lsh = i + 1;
        r.Uid = emp + 1;
        r.UidS = r.Ucode = QString::number(emp + 1);
        r.Uname = QStringLiteral("Employee %1").arg(emp + 1);
        r.Udept = QStringLiteral("Dept %1").arg(emp % 10);
        r.Checktime = QStringLiteral("2024-03-%1 %2:%3:00")
                          .arg(1 + (i % perEmployee) / 2, 2, 10, QChar('0'))
                          .arg(i % 2 ? 17 : 8, 2, 10, QChar('0'))
                          .arg(i % 60, 2, 10, QChar('0'));
        r.Utypename = i % 2 ? QStringLiteral("Out") : QStringLiteral("In");
    }
    for (int e = 0; e < employees; ++e) {
        TStatRow &s = tables.MemStat.AppendRow();
        s.Uid = e + 1;
        s.UidS = s.Ucode = QString::number(e + 1);
        s.Uname = QStringLiteral("Employee %1").arg(e + 1);
        s.Udept = QStringLiteral("Dept %1").arg(e % 10);
        s.Normal = 10560;
        s.Actual = 10080 - e % 7 * 60;
        s.Latetime = e % 5 * 3;
        s.Earlytime = e % 3 * 4;
        s.Absenttime = e % 7 * 60;
        s.Overtime = e % 4 * 30;
        s.Noin = e % 2;
        s.Worktime = 168 - e % 7;
        s.Attrate = 95 + e % 6;
    }
    TDM dm;
    PublishResults(tables, dm);
    std::printf("Built-in reports, %d runs each (min and median)\n", runs);
    Bench("Report 1 (check-ins, three columns)", BuiltinReport::Record, dm.MemRecord2, dm, runs, output);
    Bench("Report 5 (summary per department)", BuiltinReport::StatReport, dm.MemStat, dm, runs, output);
    return 0;
}
