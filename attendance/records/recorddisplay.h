#pragma once
// How the records grid shows a check-in row of V_Record: its columns in order, which of them the
// system settings show, and the text of every cell. The grid itself (a page of the records tab)
// only asks these for each row; nothing here needs a display.
#include "attendance/records/recordtexts.h"
#include "core/db/dataset.h"

#include <QString>
#include <QVariant>
#include <array>

// The columns of the records grid, in the order it shows them.
enum RecordGridColumn : int {
    ColUserCode = 0,
    ColUserid,
    ColName,
    ColCheckTime,
    ColStatusChar,
    ColStatusText,
    ColSensorid,
    ColClientid,
    ColClientName,
    ColDeptName,
    ColDuty,
    ColWorkType,
    ColAttFlag,
    ColVerifyMode, // drawn from AttFlag
    ColOpenDoorFlag,
    ColTemperature,
    ColMask,
    ColWhyNoOpen,
    RecordGridColumnCount
};

struct RecordGridColumnDef
{
    const char *objectName; // the column's name in the window; its caption is "<name>.Caption" of [FrmMain]
    const char *field;      // the V_Record column it shows ("" for the verification mode, drawn from AttFlag)
    const char *caption;    // the caption when the language file has none
    bool sortable;          // the verification mode is drawn, not stored, and cannot be sorted
    bool wraps;             // drawn from the top left, wrapped at word boundaries, "..." when cut
};
const std::array<RecordGridColumnDef, RecordGridColumnCount> &RecordGridColumns();

// The caption of a column in the current language.
QString RecordGridCaption(int column);
// Temperature only with temperature records on, Mask only with masks on, Explain with either.
bool RecordGridColumnVisible(int column, bool isTemperature, bool isMask);

// The display rules, each from the value as stored.
// "yyyy-MM-dd HH:mm:ss" of a stored time; a text that is no date-time is shown unchanged.
QString RecordTimeText(const QString &stored);
// The verification mode of an AttFlag value (fingers, password, card, face, iris, invalid record).
QString VerifyModeText(const QString &attFlag, const RecordTexts &texts);
// The stored Celsius value, or in Fahrenheit mode that value (0 when not a number) times 1.8 plus 32
// with one decimal.
QString TemperatureText(const QVariant &stored, bool fahrenheit);
// Mask state in the grid: 0 not worn, 1 worn, 2 not checked, anything else as stored.
QString GridMaskText(const QString &stored, const RecordTexts &texts);
// Mask state in export files: 0 not worn, 1 worn, anything else (empty included) not checked.
QString ExportMaskText(const QString &stored, const RecordTexts &texts);
// Why the door stayed shut: the bits 1, 2 and 4 of the value, joined by " + "; "" when none.
QString WhyNoOpenText(const QString &stored, const RecordTexts &texts);

// The text of a cell of the column from its stored value (the verification mode from AttFlag).
QString RecordCellText(int column, const QVariant &value, bool fahrenheit, const RecordTexts &texts);

// The cell texts of rows of one loaded record query: the field positions are looked up once, the
// texts of the language once.
class RecordGridDisplay
{
public:
    RecordGridDisplay(const TDataSet &records, bool fahrenheit);
    QString text(int column, const DataRow &row) const;

private:
    std::array<int, RecordGridColumnCount> m_fields{};
    int m_attFlag = -1;
    bool m_fahrenheit = false;
    RecordTexts m_texts;
};
