#pragma once
// The employee export table MemUser_export, which the personnel tab's employee export fills and
// writes as a workbook. Its order of use:
//
//   QList<UserExportColumn> columns = BuildUserExportTable(DM->MemUser_export, customFields, gridCaptions);
//   DM->MemUser_export.open();
//   DM->MemUser_export.setIndexName(QStringLiteral("PrimaryKey"));      // sorted on Uid
//   op.BeginProgress(title, DM->QryUser.recordCount());
//   ExportOutcome outcome = FillUserExportTable(DM->MemUser_export, DM->QryUser, columns, path, op);
//
// Fields: Lsh (row number, not exported), Ucode, Uid (the employee id as a 64-bit number), Ucard, Uname,
// Udept, Usex, Uduty, Ubirthday, Uemploydate ("yyyy-MM-dd", empty for no date), Utel, Uaddr, Udevice
// (the employee's terminal numbers), then one text field per custom employee field.
#include "attendance/records/exportwriter.h"

#include <QList>
#include <QString>
#include <QStringList>

class TDataSet;
class TMemTable;

// One column of the export grid: the table field it shows, its header and its width in pixels.
struct UserExportColumn
{
    int field = 0; // position in MemUser_export
    QString name;  // the field's name
    QString caption;
    int width = 100;
};

// (Re)defines the table (indexes PKey on Lsh, PrimaryKey on Uid) and returns its grid's columns: one
// per field after Lsh, captioned with the field name, the first twelve with the employee grid's
// current captions (as many as are given), the custom fields with their names.
QList<UserExportColumn> BuildUserExportTable(TMemTable &table, const QStringList &customFields,
                                             const QStringList &employeeGridCaptions);

// One table row per employee row of users (as the caller opened it), asking the operator's Stop
// before each and stepping the progress after it; then, unless stopped, the table's rows in its
// current order written to fileName as a workbook (headers the captions, Uid as a number, all else
// text). An employee id that is not a whole number ends the filling with Failed and writes nothing.
ExportOutcome FillUserExportTable(TMemTable &table, TDataSet &users, const QList<UserExportColumn> &columns,
                                  const QString &fileName, OperatorInterface &op);
