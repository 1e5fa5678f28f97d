#pragma once
class TPageRegistry;

// The record pages: the records tab's work area, and the data tab's page "导出考勤记录" (shown by
// S_ExportRecord, which also handles the tab's "导入记录").
void RegisterRecordsPages(TPageRegistry &registry);
