/*
 * Draws prepared reports through a QPainter and writes them as PDF. Positions arrive in
 * millimetres and are scaled to device pixels in a single place, PaintReportPage, which
 * PaintReportPages calls for each page of a range. The PDF export runs that same path into a
 * memory buffer, appends the document information to the finished bytes and only then touches the
 * target file.
 */
#include "attendance/report/reportpainter.h"

#include <QBuffer>
#include <QHash>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QSaveFile>

// QPageSize describes the upright sheet and the orientation turns it, so a wide page is transposed
// first: 297 x 210 mm becomes 210 x 297 with Landscape. Without the swap the page would be turned
// twice. A square page counts as portrait.
QPageLayout ReportPageLayout(const TPreparedReport &report)
{
    QSizeF size = report.PageSize;
    const bool landscape = size.width() > size.height();
    if (landscape)
        size.transpose();
    return QPageLayout(QPageSize(size, QPageSize::Millimeter, QString(), QPageSize::FuzzyMatch),
                       landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(0, 0, 0, 0),
                       QPageLayout::Millimeter);
}

void PaintReportPage(QPainter &painter, const TPreparedReport &report, int page, double pxPerMm, QPointF origin)
{
    if (page < 0 || page >= int(report.Pages.size()))
        return;
    const QString defaultFamily = report.Template ? report.Template->DefaultFont : QString();
    // Point sizes are turned into device pixels through the device's own resolution; the page scale
    // is applied on top of it, so the same report is as large on paper as on a zoomed screen.
    const double dpi = painter.device() ? painter.device()->logicalDpiY() : 96;
    // On a 600 dpi writer pxPerMm is 600 / 25.4, so the scale is 1 and 10 pt stays 10 pt. On a 96
    // dpi screen at twice that density the scale is 2, and the font is set to 20 pt.
    const double fontScale = pxPerMm * 25.4 / dpi;
    const auto px = [&](const QRectF &mm) {
        return QRectF(origin.x() + mm.x() * pxPerMm, origin.y() + mm.y() * pxPerMm, mm.width() * pxPerMm, mm.height() * pxPerMm);
    };
    // Items with the same style share one scaled font. The key is the style's address, which holds
    // for this call because the report is not changed while it is painted.
    QHash<const TReportObject *, QFont> fonts;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    // Items are painted in list order, so a later one covers an earlier one where they overlap.
    // Within an item the fill comes first and the frame last, which keeps the lines visible.
    for (const TLayoutItem &item : report.Pages[size_t(page)].Items) {
        const TReportObject &o = *item.Style;
        const QRectF r = px(item.Rect);
        if (o.Fill)
            painter.fillRect(r, *o.Fill);
        if (!item.Text.isEmpty()) {
            auto f = fonts.find(&o);
            if (f == fonts.end()) {
                QFont font = ReportFont(o, defaultFamily);
                font.setPointSizeF(o.Font.Size * fontScale);
                f = fonts.insert(&o, font);
            }
            painter.setFont(*f);
            painter.setPen(o.Color);
            int flags = o.Align == HAlign::Left ? Qt::AlignLeft : o.Align == HAlign::Center ? Qt::AlignHCenter : Qt::AlignRight;
            flags |= o.VerticalAlign == VAlign::Top      ? Qt::AlignTop
                     : o.VerticalAlign == VAlign::Center ? Qt::AlignVCenter
                                                         : Qt::AlignBottom;
            if (o.WordWrap || o.Stretch)
                flags |= Qt::TextWordWrap;
            const double pad = TextPadding * pxPerMm;
            QString text = item.Text;
            text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
            painter.drawText(r.adjusted(pad, pad / 2, -pad, -pad / 2), flags, text);
        }
        if (o.Frame != FrameNone) {
            QPen pen(Qt::black);
            // At least half a pixel wide: a 0.1 mm line at 2 pixels per mm would otherwise be only
            // 0.2.
            pen.setWidthF(std::max(0.5, o.FrameWidth * pxPerMm));
            painter.setPen(pen);
            if (o.Frame & FrameLeft)
                painter.drawLine(r.topLeft(), r.bottomLeft());
            if (o.Frame & FrameTop)
                painter.drawLine(r.topLeft(), r.topRight());
            if (o.Frame & FrameRight)
                painter.drawLine(r.topRight(), r.bottomRight());
            if (o.Frame & FrameBottom)
                painter.drawLine(r.bottomLeft(), r.bottomRight());
        }
    }
    painter.restore();
}

// The active painter has already opened the first device page, so a new one is requested only
// between pages; asking before the first would leave a blank sheet. The range is clipped to the
// existing pages, and an empty range paints nothing and returns true.
bool PaintReportPages(QPainter &painter, QPagedPaintDevice &device, const TPreparedReport &report, int from, int to)
{
    from = std::max(0, from);
    to = std::min(to, int(report.Pages.size()) - 1);
    const double pxPerMm = device.logicalDpiX() / 25.4;
    for (int p = from; p <= to; ++p) {
        if (p > from && !device.newPage())
            return false;
        PaintReportPage(painter, report, p, pxPerMm);
    }
    return true;
}

namespace {

// A PDF text string: UTF-16 with its byte-order mark, written in hex.
QByteArray PdfText(const QString &text)
{
    QByteArray hex = "<FEFF";
    // Adding 0x10000 forces five hex digits, and dropping the first leaves exactly four with
    // leading zeros: "A" is 0x41, then 10041, then 0041. Characters outside the basic plane are
    // written as their two surrogates.
    for (const QChar c : text)
        hex += QByteArray::number(c.unicode() + 0x10000, 16).mid(1).toUpper();
    return hex + ">";
}

// Qt's PDF writer sets no author. An incremental update appends a new document information
// dictionary that has one, as any PDF reader expects to find it.
bool AddDocumentInfo(QByteArray &pdf, const QString &title, const QString &author)
{
    static const QRegularExpression root(QStringLiteral("/Root\\s+(\\d+)\\s+(\\d+)\\s+R"));
    static const QRegularExpression size(QStringLiteral("/Size\\s+(\\d+)"));
    static const QRegularExpression start(QStringLiteral("startxref\\s+(\\d+)\\s+%%EOF\\s*$"));
    const qsizetype trailerAt = pdf.lastIndexOf("trailer");
    if (trailerAt < 0)
        return false;
    const QString tail = QString::fromLatin1(pdf.mid(trailerAt));
    const QRegularExpressionMatch r = root.match(tail), s = size.match(tail), x = start.match(tail);
    if (!r.hasMatch() || !s.hasMatch() || !x.hasMatch())
        return false;
    // Object numbers start at 0, so /Size is the first free number. With /Size 12 the new
    // dictionary becomes object 12 and the new trailer says 13.
    const int object = s.captured(1).toInt();
    if (!pdf.endsWith('\n'))
        pdf += '\n';
    // Taken after the line break is added, since the cross-reference entry needs the exact byte
    // offset of the object.
    const qsizetype objectAt = pdf.size();
    pdf += QByteArray::number(object) + " 0 obj\n<<\n/Title " + PdfText(title) + "\n/Author " + PdfText(author) + "\n/Creator "
           + PdfText(author) + "\n/Producer " + PdfText(author) + "\n>>\nendobj\n";
    const qsizetype xrefAt = pdf.size();
    // A cross-reference entry has to be exactly 20 bytes long, hence the ten-digit offset and the
    // space before the line break.
    pdf += "xref\n" + QByteArray::number(object) + " 1\n" + QByteArray::number(objectAt).rightJustified(10, '0') + " 00000 n \n";
    pdf += "trailer\n<<\n/Size " + QByteArray::number(object + 1) + "\n/Root " + r.captured(1).toLatin1() + " "
           + r.captured(2).toLatin1() + " R\n/Info " + QByteArray::number(object) + " 0 R\n/Prev " + x.captured(1).toLatin1()
           + "\n>>\nstartxref\n" + QByteArray::number(xrefAt) + "\n%%EOF\n";
    return true;
}

} // namespace

bool ExportReportPdf(const TPreparedReport &report, const QString &path, const QString &title, QString *error)
{
    const auto fail = [&](const QString &message) {
        if (error)
            *error = message;
        return false;
    };
    if (report.Pages.empty())
        return fail(QStringLiteral("the report has no page"));
    QByteArray pdf;
    {
        // The block ends the painter, the writer and the buffer before `pdf` is changed below.
        QBuffer buffer(&pdf);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        writer.setResolution(600);
        writer.setTitle(title);
        writer.setCreator(ReportPdfAuthor);
        writer.setPageLayout(ReportPageLayout(report));
        QPainter painter;
        if (!painter.begin(&writer))
            return fail(QStringLiteral("the PDF writer did not start"));
        const bool ok = PaintReportPages(painter, writer, report, 0, int(report.Pages.size()) - 1);
        painter.end();
        if (!ok)
            return fail(QStringLiteral("a page could not be added"));
    }
    if (!AddDocumentInfo(pdf, title, ReportPdfAuthor))
        return fail(QStringLiteral("the PDF writer's output was not understood"));
    // QSaveFile writes to a temporary file and replaces the target only in commit, so each early
    // return leaves an existing file untouched.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return fail(file.errorString());
    if (file.write(pdf) != pdf.size())
        return fail(file.errorString());
    if (!file.commit())
        return fail(file.errorString());
    return true;
}
