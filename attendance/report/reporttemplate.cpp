/*
 * Derives what a report template needs beyond its plain data: the printed page size and the
 * compiled texts and group conditions. The search by name and the compiling of texts both walk
 * AllBands(), so a band left out there would be neither found nor compiled. ReadTemplate() calls
 * Compile() last, once the bands and groups are in place.
 */
#include "attendance/report/reporttemplate.h"

#include "attendance/report/reportexpression.h"

#include <QPageSize>

QSizeF TReportPage::PrintedSize() const
{
    QSizeF size = Size;
    if (SizeName != QLatin1String("Custom")) {
        static const QHash<QString, QPageSize::PageSizeId> ids = {
            {QStringLiteral("A3"), QPageSize::A3},         {QStringLiteral("A4"), QPageSize::A4},
            {QStringLiteral("A5"), QPageSize::A5},         {QStringLiteral("B5"), QPageSize::B5},
            {QStringLiteral("Letter"), QPageSize::Letter}, {QStringLiteral("Legal"), QPageSize::Legal}};
        // A name outside the table falls back to A4.
        size = QPageSize::size(ids.value(SizeName, QPageSize::A4), QPageSize::Millimeter);
    }
    // Named and custom sizes are both portrait up to here, so A4 turns from 210 x 297 into 297 x
    // 210.
    if (Orientation == PageOrientation::Landscape)
        size.transpose();
    return size;
}

std::vector<TReportBand *> TReportTemplate::AllBands()
{
    std::vector<TReportBand *> bands;
    const auto add = [&](std::optional<TReportBand> &b) {
        if (b)
            bands.push_back(&*b);
    };
    add(Title);
    add(PageHeader);
    for (TReportGroup &g : Groups)
        add(g.Header);
    add(Data);
    // Innermost first, mirroring the headers: two groups give header 0, header 1, data, footer 1,
    // footer 0.
    for (auto it = Groups.rbegin(); it != Groups.rend(); ++it)
        add(it->Footer);
    add(Summary);
    add(PageFooter);
    return bands;
}

std::vector<const TReportBand *> TReportTemplate::AllBands() const
{
    std::vector<const TReportBand *> out;
    // The cast is harmless, as the other overload only collects addresses.
    for (TReportBand *b : const_cast<TReportTemplate *>(this)->AllBands())
        out.push_back(b);
    return out;
}

TReportObject *TReportTemplate::FindObject(const QString &name)
{
    for (TReportBand *b : AllBands())
        for (TReportObject &o : b->Objects)
            if (o.Name.compare(name, Qt::CaseInsensitive) == 0)
                return &o;
    return nullptr;
}

bool TReportTemplate::Compile(QString *error)
{
    for (TReportBand *b : AllBands())
        for (TReportObject &o : b->Objects) {
            QString message;
            o.Compiled = TTextTemplate::Parse(o.Text, &message);
            if (!o.Compiled) {
                if (error)
                    *error = QStringLiteral("object \"%1\": %2").arg(o.Name, message);
                return false;
            }
        }
    // Stops at the first failure; expressions compiled before it stay set.
    for (size_t i = 0; i < Groups.size(); ++i) {
        QString message;
        Groups[i].CompiledCondition = TExpression::Parse(Groups[i].Condition, &message);
        if (!Groups[i].CompiledCondition) {
            if (error)
                *error = QStringLiteral("group %1: %2").arg(i + 1).arg(message);
            return false;
        }
    }
    return true;
}
