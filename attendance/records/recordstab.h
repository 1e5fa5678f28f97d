#pragma once
// The commands of the records tab as one logic class: the record query, the export of the listed
// records and the deletion of the invalid ones, with the state of the export and delete commands.
// The tab's page wires its controls to the public members and its buttons to the commands:
//
//   RecordsTab tab(*DM, DM->Qryrecord, page, AttIni());
//   tab.filter = ...from the pickers...;  tab.Search();
//   exportButton->setEnabled(tab.ExportEnabled());  clearButton->setEnabled(tab.ClearInvalidEnabled());
//
// Every command checks the operator's right where it runs (query: rights word 6 item 1; export and
// deletion: word 6 item 2) and tells the operator when he lacks it.
#include "attendance/records/recordexports.h"
#include "attendance/records/recordquery.h"
#include "core/operatorinterface.h"
#include "platform/inifile.h"

class TDM;
class TQuery;
struct TLoginUser;

enum class RecordCommandResult {
    Done,      // ran to its end
    Refused,   // the operator lacks the right, or the input is not usable; he was told
    Cancelled, // a dialog or a question was cancelled
    NoFields,  // export: no field ticked; he was told, the field list takes the focus
    Stopped,   // the operator pressed Stop
    Failed,    // the database or the file refused; he was told
};

class RecordsTab
{
public:
    // records: the query the grid shows (DM->Qryrecord); settings: Att.ini, where the export options live.
    RecordsTab(TDM &dm, TQuery &records, OperatorInterface &op, IniFile settings);

    // The choices of the tab; the page keeps them up to date.
    RecordQueryFilter filter;
    RecordExportOptions exportOptions;
    bool fahrenheit = false; // BaseSet.IsFahrenheit
    int codePage = 0;        // of text files: the system's ANSI code page (SystemAnsiCodePage)

    // S_Search: lists the records of the filter.
    RecordCommandResult Search(const TLoginUser &user);
    // S_Export: the listed records to a file of the chosen format; the options are stored afterwards.
    RecordCommandResult Export(const TLoginUser &user);
    // S_ClearInvalid: after a question, deletes the invalid records of the listed period and lists again.
    RecordCommandResult ClearInvalid(const TLoginUser &user);
    // E_From or E_To changed: a deletion must cover exactly the listed period.
    void PeriodChanged() { m_clearInvalidEnabled = false; }

    bool ExportEnabled() const { return m_exportEnabled; }
    bool ClearInvalidEnabled() const { return m_clearInvalidEnabled; }
    // The records tab's status line after a query of every employee: how many of the period's records
    // belong to employees not yet entered, and their ids (the first ten); empty when there are none.
    // A first download before the employees are entered lists nothing, and this says why.
    QString UnenteredEmployeesHint() const { return m_unenteredHint; }
    // The full name of the file the last export wrote.
    QString LastExportFile() const { return m_lastExportFile; }

private:
    bool Refuse(const QString &item, const TLoginUser &user);
    bool Reopen(const RecordStatement &statement);
    void FindUnenteredEmployees();

    TDM &m_dm;
    TQuery &m_records;
    OperatorInterface &m_op;
    IniFile m_settings;
    RecordQueryFilter m_listed; // the filter of the rows listed now
    bool m_exportEnabled = false;
    bool m_clearInvalidEnabled = false;
    QString m_lastExportFile;
    QString m_unenteredHint;
};
