// Writes the employee sheet template of one language (the header row of the employee sheet), for a
// build whose delivered data holds none.
#include "platform/workbookwriter.h"

#include <QHash>
#include <QStringList>
#include <cstdio>

// Returns 2 for a wrong number of arguments, 1 when the workbook could not be written and 0 on
// success.
int main(int argc, char *argv[])
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s LANGUAGE OUTPUT\n", argv[0]);
        return 2;
    }
    static const QHash<QString, QStringList> headers = {
        {QStringLiteral("English"),
         {"Employee code", "Employee ID", "Card number", "Name", "Department", "Sex", "Post", "Birthday", "Date of employment",
          "Telephone", "Address"}},
        {QStringLiteral("Chinese"),
         {"员工编号", "考勤号码", "卡号", "姓名", "部门", "性别", "职务", "出生日期", "入职日期", "电话", "地址"}},
    };
    const QString language = QString::fromLocal8Bit(argv[1]);
    // The name must match a key exactly, letter case included; any other falls back to the English
    // row, so "chinese" gives the English header.
    const QStringList header = headers.value(language, headers.value(QStringLiteral("English")));
    QList<WorkbookCell> cells;
    for (const QString &text : header)
        cells << WorkbookCell::Text(text);
    WorkbookWriter writer;
    // An empty error text means success. Each later step tests it first, so the first failure
    // skips the rest and its own text is what gets printed.
    QString error = writer.Open(QString::fromLocal8Bit(argv[2]));
    if (error.isEmpty())
        error = writer.AddSheet(QStringLiteral("Sheet1"));
    // The last column, the address, gets width 30 and the ten before it 16.
    for (int c = 0; error.isEmpty() && c < header.size(); ++c)
        error = writer.SetColumnWidth(c, c == header.size() - 1 ? 30 : 16);
    if (error.isEmpty())
        error = writer.WriteRow(cells);
    if (error.isEmpty())
        error = writer.Close();
    if (!error.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    return 0;
}
