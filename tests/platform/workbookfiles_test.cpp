/*
 * Names and filters are checked as plain texts, without touching a file: WorkbookSaveName gives a
 * chosen name the ending .xlsx, and WorkbookDialogFilter rewrites .xls patterns for saving or
 * opening.
 */
#include "platform/workbookfiles.h"

#include <gtest/gtest.h>

namespace {

TEST(WorkbookFiles, SavedWorkbooksAreXlsx)
{
    // Just the ending after the last dot of the file name is replaced: records.2024.xls keeps its
    // .2024, the dot in the folder v1.2 does not count, and .export is a whole name.
    const struct
    {
        const char *chosen;
        const char *saved;
    } cases[] = {
        {"/home/op/export", "/home/op/export.xlsx"},
        {"/home/op/export.xls", "/home/op/export.xlsx"},
        {"/home/op/EXPORT.XLS", "/home/op/EXPORT.xlsx"},
        {"/home/op/export.XLSX", "/home/op/export.xlsx"},
        {"/home/op/export.txt", "/home/op/export.xlsx"},
        {"/home/op/records.2024.xls", "/home/op/records.2024.xlsx"},
        {"/home/op/v1.2/export", "/home/op/v1.2/export.xlsx"},
        {"/home/op/.export", "/home/op/.export.xlsx"},
        {"考勤记录", "考勤记录.xlsx"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(WorkbookSaveName(QString::fromUtf8(c.chosen)), QString::fromUtf8(c.saved)) << c.chosen;
}

TEST(WorkbookFiles, DialogFiltersNameXlsx)
{
    // The label before the bar and the pattern after it change together. Opening still offers .xls
    // beside .xlsx; saving does not.
    const QString filter = QStringLiteral("Excel文件 (*.xls)|*.xls");
    EXPECT_EQ(WorkbookDialogFilter(filter, WorkbookDialog::Save), QStringLiteral("Excel文件 (*.xlsx)|*.xlsx"));
    EXPECT_EQ(WorkbookDialogFilter(filter, WorkbookDialog::Open), QStringLiteral("Excel文件 (*.xlsx;*.xls)|*.xlsx;*.xls"));
    EXPECT_EQ(WorkbookDialogFilter(QStringLiteral("Excel (*.XLS)|*.XLS"), WorkbookDialog::Save),
              QStringLiteral("Excel (*.xlsx)|*.xlsx"));
    // Patterns that already name .xlsx, and other files, stay as they are.
    EXPECT_EQ(WorkbookDialogFilter(QStringLiteral("Excel (*.xlsx)|*.xlsx"), WorkbookDialog::Save),
              QStringLiteral("Excel (*.xlsx)|*.xlsx"));
    EXPECT_EQ(WorkbookDialogFilter(QStringLiteral("CSV文件 (*.csv)|*.csv"), WorkbookDialog::Open),
              QStringLiteral("CSV文件 (*.csv)|*.csv"));
}

} // namespace
