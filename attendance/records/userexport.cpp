/*
 * Turns the rows of an employee query into a workbook in two passes: each employee first becomes a
 * row of a memory table, and that table is then written out in its current index order.
 * BuildUserExportTable lays down the fields and returns the matching columns; FillUserExportTable
 * relies on both, storing values by field position and reading them back through the columns. The
 * order of Fixed ties the two together, so a field added or moved there needs the same change in
 * the filling code.
 */
#include "attendance/records/userexport.h"

#include "attendance/records/recordtexts.h"
#include "core/db/datamodule.h"
#include "core/db/dbvalues.h"
#include "core/db/records.h"
#include "core/datehelpers.h"
#include "platform/codepage.h"

#include <QSqlQuery>
#include <cstdlib>

namespace {

// One fixed field of the table together with its grid column; size is 0 for the numeric field,
// which has no text length.
struct FixedField
{
    const char *name;
    FieldType type;
    int size;
    int width; // of its grid column
};

// The fields after Lsh, in order; text sizes in characters.
const FixedField Fixed[] = {
    {"Ucode", FieldType::String, 20, 90},  {"Uid", FieldType::LargeInt, 0, 110},      {"Ucard", FieldType::String, 10, 80},
    {"Uname", FieldType::String, 50, 100}, {"Udept", FieldType::String, 50, 100},     {"Usex", FieldType::String, 10, 80},
    {"Uduty", FieldType::String, 50, 100}, {"Ubirthday", FieldType::String, 10, 100}, {"Uemploydate", FieldType::String, 10, 100},
    {"Utel", FieldType::String, 50, 100},  {"Uaddr", FieldType::String, 150, 100},    {"Udevice", FieldType::String, 8000, 100},
};
constexpr int FixedCount = static_cast<int>(sizeof(Fixed) / sizeof(Fixed[0]));
constexpr int CustomFieldSize = 200;
// Has to follow Uid if Fixed is reordered, since the writing pass picks the numeric column by this
// position.
constexpr int UidField = 2; // position in the table (Lsh is 0)
// Ids up to 15 digits are numbers in the sheet; a longer one is written as text, which a sheet's
// number (15 significant digits) would change.
constexpr qint64 MaxExactNumber = 999999999999999;

// A stored date as "yyyy-MM-dd"; empty for no date or the zero date.
QString DateField(const QVariant &value)
{
    // Ten characters are exactly yyyy-MM-dd, so a text such as "2020-05-01 08:30:00" loses its
    // time part before it is compared with the zero date.
    const QString text = DbText(value).left(10);
    if (text.isEmpty() || text == ZeroDate().toString(QStringLiteral("yyyy-MM-dd")))
        return {};
    return text;
}

// OtherInfo: the custom values separated by ",", stored as bytes.
QString OtherInfoText(const QVariant &value)
{
    if (value.typeId() != QMetaType::QByteArray)
        return DbText(value);
    const QByteArray bytes = value.toByteArray();
    // The check comes first because bytes that are not valid UTF-8 would decode to replacement
    // characters.
    return IsValidUtf8(bytes) ? QString::fromUtf8(bytes) : CodePageDecode(bytes, 0);
}

} // namespace

QList<UserExportColumn> BuildUserExportTable(TMemTable &table, const QStringList &customFields,
                                             const QStringList &employeeGridCaptions)
{
    std::vector<FieldDef> fields;
    fields.push_back({QStringLiteral("Lsh"), FieldType::Auto, 0});
    for (const FixedField &f : Fixed)
        fields.push_back({QString::fromLatin1(f.name), f.type, f.size});
    for (const QString &name : customFields)
        fields.push_back({name, FieldType::String, CustomFieldSize});
    table.defineFields(std::move(fields));
    table.addIndex(QStringLiteral("PKey"), QStringLiteral("Lsh"));
    table.addIndex(QStringLiteral("PrimaryKey"), QStringLiteral("Uid"));
    table.createDataSet();

    QList<UserExportColumn> columns;
    for (int i = 0; i < FixedCount + customFields.size(); ++i) {
        UserExportColumn c;
        // Field 0 is Lsh, so column i shows field i + 1: Ucode is field 1, Udevice field 12 and
        // the first custom field 13.
        c.field = i + 1;
        c.name = i < FixedCount ? QString::fromLatin1(Fixed[i].name) : customFields[i - FixedCount];
        // With fewer than twelve grid captions the remaining fixed columns fall back to their
        // field names; a custom column keeps its own name even when more captions are given.
        c.caption = i < FixedCount && i < employeeGridCaptions.size() ? employeeGridCaptions[i] : c.name;
        c.width = i < FixedCount ? Fixed[i].width : 100;
        columns << c;
    }
    return columns;
}

ExportOutcome FillUserExportTable(TMemTable &table, TDataSet &users, const QList<UserExportColumn> &columns,
                                  const QString &fileName, OperatorInterface &op)
{
    ExportOutcome outcome;
    // Recovered from the table itself: 15 fields less Lsh and the twelve fixed ones leave two
    // custom fields.
    const int customFields = table.fieldCount() - 1 - FixedCount;
    QHash<int, QString> deptNames;
    {
        QSqlQuery q(DM->database());
        q.setForwardOnly(true);
        // A failed query does not end the export; deptNames then stays empty and the department
        // cells come out blank.
        if (q.exec(QStringLiteral("select Deptid, DeptName from Dept")))
            while (q.next())
                deptNames.insert(q.value(0).toInt(), q.value(1).toString());
    }
    const QHash<QString, QString> deviceLists = UserDeviceLists();
    const KeptCursor kept(users);
    const auto text = [&users](const char *field) { return DbText(users.value(QString::fromLatin1(field))); };
    for (users.first(); !users.eof(); users.next()) {
        if (!op.KeepGoing()) {
            outcome.result = ExportOutcome::Result::Stopped;
            return outcome;
        }
        const QString userId = text("Userid");
        bool isNumber = false;
        const qint64 uid = userId.trimmed().toLongLong(&isNumber);
        // Uid is a 64-bit number field and cannot hold such an id. The rows added so far stay in
        // the table, but the function returns before the writer is created.
        if (!isNumber) {
            outcome.result = ExportOutcome::Result::Failed;
            outcome.error = FormatText(RecordResourceText("UserIdNotNumber", "人员编号“ %s ”不是整数，无法导出"), {userId});
            return outcome;
        }
        table.append();
        // Counts through the positions of Fixed, starting after Lsh, so the calls below must keep
        // that table's order. After the twelfth, f is 13, the first custom field.
        int f = 1;
        table.setValue(f++, text("UserCode"));
        table.setValue(f++, uid);
        table.setValue(f++, text("Cardnum"));
        table.setValue(f++, text("Name"));
        table.setValue(f++, deptNames.value(users.value(QStringLiteral("Deptid")).toInt()));
        table.setValue(f++, text("Sex"));
        table.setValue(f++, text("Duty"));
        table.setValue(f++, DateField(users.value(QStringLiteral("Birthday"))));
        table.setValue(f++, DateField(users.value(QStringLiteral("EmployDate"))));
        table.setValue(f++, text("Telephone"));
        table.setValue(f++, text("Address"));
        table.setValue(f++, deviceLists.value(userId));
        // Value i goes to custom field i; the last field takes the rest when no comma is left.
        const QString other = OtherInfoText(users.value(QStringLiteral("OtherInfo")));
        const QStringList values = other.split(QLatin1Char(','));
        // The shorter side sets the limit: with two custom fields, "a,b,c" stores a and b, while
        // "a" leaves the second field unset.
        for (int i = 0; i < customFields && i < values.size(); ++i)
            table.setValue(f + i, values[i]);
        table.post();
        outcome.rows++;
        op.StepProgress();
    }

    auto writer = [&columns] {
        QList<double> widths;
        for (const UserExportColumn &c : columns)
            widths << c.width / 7.0; // pixels of the grid's font to characters of the sheet's
        return MakeWorkbookRowWriter(widths);
    }();
    QList<WorkbookCell> header;
    for (const UserExportColumn &c : columns)
        header << WorkbookCell::Text(c.caption);
    bool started = false;
    const ExportOutcome written = WriteExportRows(
        *writer, fileName, header,
        [&](QList<WorkbookCell> &cells) {
            // The callback delivers one row per call, so the first call has to position the table
            // and each later one to move on; returning false ends the rows.
            if (started)
                table.next();
            else
                table.first();
            started = true;
            if (table.eof())
                return false;
            cells.clear();
            for (const UserExportColumn &c : columns) {
                const QVariant v = table.value(c.field);
                // A 16-digit id such as 1234567890123456 fails this bound and takes the text
                // branch; there, an empty value becomes a blank cell instead of an empty text.
                if (c.field == UidField && !v.isNull() && std::llabs(v.toLongLong()) <= MaxExactNumber)
                    cells << WorkbookCell::Number(static_cast<double>(v.toLongLong()));
                else
                    cells << (DbText(v).isEmpty() ? WorkbookCell() : WorkbookCell::Text(DbText(v)));
            }
            return true;
        },
        op, RowProgress::Uninterrupted);
    if (written.result != ExportOutcome::Result::Written)
        return written;
    // After a successful write the result of the filling pass is returned, whose rows count the
    // employees.
    return outcome;
}
