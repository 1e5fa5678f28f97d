#pragma once
// The manual handling of analysed check-ins on the record page: a disposal plan is marked on the
// selected rows (a new state, the delete mark, or nothing), then carried out on the check-in table, each
// change or deletion together with its audit row in CheckLog in one transaction.
#include "attendance/rules.h"
#include "attendance/tables.h"

#include <QList>
#include <array>
#include <functional>
#include <vector>

class TDM;

// The actions of MarkRecordDisposal besides the states 0 to 15.
enum DisposalAction { DisposalDelete = 50, DisposalClear = 51 };

// The language texts of the handling.
struct TDisposalTexts
{
    QString deleteMark; // ("Resource", "DisposeRecord"): the plan that deletes the record
    QString manual;     // ("Resource", "RecordErrorType5"): the verdict of a marked record
    QString normal;     // ("Resource", "RecordErrorType1"): the verdict of a cleared or carried-out record
    QString reason;     // ("Resource", "RecordEditWhys3"): the reason written to CheckLog

    static TDisposalTexts FromLanguage();
};

// Marks the rows of those running numbers (Lsh): states 0 to 15 plan that state, 50 plans the deletion,
// 51 clears the plan; any other action changes nothing. Returns the rows changed.
int MarkRecordDisposal(std::vector<TRecordRow> &records, const QList<int> &lshs, int action,
                       const std::array<TStatusText, 16> &states, const TDisposalTexts &texts);

struct TDisposalOutcome
{
    int changed = 0; // check-ins given another state
    int deleted = 0; // check-ins deleted
    int missing = 0; // plans whose check-in no longer exists; they stay planned
    bool stopped = false;
    QString error; // not empty: a change failed and was undone; the rows after it were not handled
};

// Carries out the plans of the rows of those running numbers: the delete mark deletes the check-in
// and the row, the text of a state 0 to 7 gives the check-in that state (marked as handled) and the row
// that state with the normal verdict. A plan matching none stays. keepGoing is asked before each row.
TDisposalOutcome ApplyRecordDisposals(TDM &dm, std::vector<TRecordRow> &records, const QList<int> &lshs,
                                      const std::array<TStatusText, 16> &states, const TDisposalTexts &texts,
                                      const QString &operatorName, const std::function<bool()> &keepGoing = {});

enum class DisposalResult { Done, Missing, Failed };
// One plan on the row at that index: code 0 to 7 gives the state, 50 deletes. The check-in acted on is
// the one the row was made from (its Logid is the row's ULogid); only when that one is gone, the one of
// the same employee nearest to the row's time within one second.
DisposalResult ApplyRecordDisposal(TDM &dm, std::vector<TRecordRow> &records, size_t index, int code,
                                   const std::array<TStatusText, 16> &states, const TDisposalTexts &texts,
                                   const QString &operatorName, QString *error = nullptr);
