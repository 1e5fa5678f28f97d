/*
 * Plans on analysed rows are kept as plain text: marking writes a state's text or the delete mark
 * into a row, and carrying out turns that text back into a code by comparison. Both steps
 * therefore need the same state texts and language texts. Each plan then runs in its own
 * transaction, which finds the stored check-in, writes the audit row, changes or deletes the
 * check-in and commits. The row in memory follows only after the commit. Rows are addressed by
 * Lsh, since their positions shift when one is deleted.
 */
#include "attendance/statistics/recorddisposal.h"

#include "attendance/maintenance/maintenancecommon.h"
#include "attendance/timetext.h"
#include "core/db/datamodule.h"
#include "core/db/query.h"
#include "core/language.h"
#include "devicecomm/checkinstore.h"
#include "core/login/pageaction.h"

#include <cmath>
#include <optional>

namespace {

QString Resource(const char *key, const char *text)
{
    return TranslateText(QStringLiteral("Resource"), QString::fromLatin1(key), QString::fromUtf8(text));
}

TRecordRow *FindRow(std::vector<TRecordRow> &records, int lsh)
{
    for (TRecordRow &r : records)
        if (r.Lsh == lsh)
            return &r;
    return nullptr;
}

struct StoredCheckin
{
    qint64 logid = 0;
    QString userid;
    QString time; // wall-clock text
    int state = 0;
};

// Compares as numbers, so a stored "00012" matches the row's 12. Text that is not a number matches
// nobody, because ok is then false.
bool SameEmployee(const QString &userid, double uid)
{
    bool ok = false;
    const double id = userid.trimmed().toDouble(&ok);
    return ok && id == uid;
}

// The check-in an analysed row was made from; when it is gone, the employee's nearest one within a second.
std::optional<StoredCheckin> FindCheckin(TDM &dm, const TRecordRow &row, QString *error)
{
    const QString columns =
        QStringLiteral("select Logid, Userid, %1 as T, CheckType from Checkinout ").arg(CheckTimeTextExpression(dm.kind()));
    const auto read = [](TQuery &q) {
        StoredCheckin c;
        c.logid = q.fieldByName(QStringLiteral("Logid")).asLargeInt();
        c.userid = q.fieldByName(QStringLiteral("Userid")).asString();
        c.time = q.fieldByName(QStringLiteral("T")).asString();
        c.state = q.fieldByName(QStringLiteral("CheckType")).asInteger();
        return c;
    };
    bool ok = false;
    // ULogid is text; when it is empty or not a number, the lookup by key is skipped and the
    // search by time decides.
    const qint64 logid = row.ULogid.view().trimmed().toLongLong(&ok);
    TQuery q(&dm);
    if (ok) {
        if (!OpenQuery(q, columns + QStringLiteral("where Logid = :id"), {{QStringLiteral("id"), logid}}, error))
            return std::nullopt;
        // The employee must match too: a Logid that now belongs to someone else's check-in is
        // treated as gone.
        if (!q.isEmpty() && SameEmployee(q.fieldByName(QStringLiteral("Userid")).asString(), row.Uid))
            return read(q);
    }
    const TDateTimeValue at = DateTimeOfText(row.Checktime);
    // Date-times count in days here, so one second is 1/86400. A row at 08:00:00 searches from
    // 07:59:59 to 08:00:01, both ends included.
    const long double second = 1.0L / 86400;
    if (!OpenQuery(q, columns + QStringLiteral("where CheckTime between :a and :b"),
                   {{QStringLiteral("a"), SecondText(at - second)}, {QStringLiteral("b"), SecondText(at + second)}}, error))
        return std::nullopt;
    std::optional<StoredCheckin> nearest;
    long double distance = 0;
    for (q.first(); !q.eof(); q.next()) {
        StoredCheckin c = read(q);
        if (!SameEmployee(c.userid, row.Uid))
            continue;
        const long double d = std::fabs(double(DateTimeOfText(c.time) - at));
        // Only a strictly smaller distance replaces the candidate, so of two check-ins equally far
        // away the first one read stays.
        if (!nearest || d < distance) {
            nearest = c;
            distance = d;
        }
    }
    // Empty without an error text when no check-in matched; the caller tells this apart from a
    // failed query by that text alone.
    return nearest;
}

} // namespace

TDisposalTexts TDisposalTexts::FromLanguage()
{
    return {Resource("DisposeRecord", "删除"), Resource("RecordErrorType5", "手工处理"), Resource("RecordErrorType1", "正常记录"),
            Resource("RecordEditWhys3", "考勤数据审核")};
}

int MarkRecordDisposal(std::vector<TRecordRow> &records, const QList<int> &lshs, int action,
                       const std::array<TStatusText, 16> &states, const TDisposalTexts &texts)
{
    QString plan, verdict;
    if (action >= 0 && action <= 15) {
        plan = states[size_t(action)].Text;
        verdict = texts.manual;
    } else if (action == DisposalDelete) {
        plan = texts.deleteMark;
        verdict = texts.manual;
    } else if (action == DisposalClear) {
        // The plan stays empty, so ApplyRecordDisposals passes over the row.
        verdict = texts.normal;
    } else {
        return 0;
    }
    int changed = 0;
    for (int lsh : lshs)
        if (TRecordRow *row = FindRow(records, lsh)) {
            row->Disposeplan = plan;
            row->Errorshow = verdict;
            ++changed;
        }
    return changed;
}

DisposalResult ApplyRecordDisposal(TDM &dm, std::vector<TRecordRow> &records, size_t index, int code,
                                   const std::array<TStatusText, 16> &states, const TDisposalTexts &texts,
                                   const QString &operatorName, QString *error)
{
    if (index >= records.size() || !((code >= 0 && code <= 7) || code == DisposalDelete))
        return DisposalResult::Failed;
    QString message;
    TSettingsTransaction transaction(dm);
    if (!transaction.begin()) {
        if (error)
            *error = QStringLiteral("no transaction could be begun");
        return DisposalResult::Failed;
    }
    TRecordRow &row = records[index];
    const std::optional<StoredCheckin> checkin = FindCheckin(dm, row, &message);
    if (!checkin) {
        if (message.isEmpty())
            return DisposalResult::Missing;
        if (error)
            *error = message;
        return DisposalResult::Failed;
    }
    TCheckLogEntry entry;
    entry.Userid = checkin->userid;
    entry.Checktime = checkin->time;
    // The audit row keeps the state from before the change, as read from the table, not the new
    // code.
    entry.Checktype = checkin->state;
    entry.OPFlag = code == DisposalDelete ? TCheckLogEntry::Deleted : TCheckLogEntry::Modified;
    entry.Whys = texts.reason;
    entry.OPname = operatorName;
    entry.Sensorid = row.Sensorid;
    entry.WorkType = row.UWorktype;
    entry.AttFlag = row.UAttFlag;
    // The chain stops at the first failure: without its audit row the check-in is not touched, and
    // unless both statements succeed nothing is committed.
    const bool written =
        AppendCheckLog(dm, entry, &message)
        && (code == DisposalDelete
                ? RunStatement(dm, QStringLiteral("delete from Checkinout where Logid = :id"),
                               {{QStringLiteral("id"), checkin->logid}}, &message)
                : RunStatement(dm, QStringLiteral("update Checkinout set CheckType = :c, Checked = 1 where Logid = :id"),
                               {{QStringLiteral("c"), code}, {QStringLiteral("id"), checkin->logid}}, &message))
        && transaction.commit(&message);
    if (!written) {
        if (error)
            *error = message;
        return DisposalResult::Failed;
    }
    // The rows in memory change only after the commit, so a failed change leaves the row and its
    // plan as they were.
    if (code == DisposalDelete) {
        // The later rows move down by one, so the reference row and pointers to this or later rows
        // must not be used after this.
        records.erase(records.begin() + qsizetype(index));
    } else {
        row.Utype = code;
        row.Utypename = states[size_t(code)].Text;
        row.Disposeplan.clear();
        row.Errorshow = texts.normal;
        row.Checked = true;
    }
    return DisposalResult::Done;
}

TDisposalOutcome ApplyRecordDisposals(TDM &dm, std::vector<TRecordRow> &records, const QList<int> &lshs,
                                      const std::array<TStatusText, 16> &states, const TDisposalTexts &texts,
                                      const QString &operatorName, const std::function<bool()> &keepGoing)
{
    TDisposalOutcome outcome;
    for (int lsh : lshs) {
        if (keepGoing && !keepGoing()) {
            outcome.stopped = true;
            break;
        }
        // Searched anew for each number, as a deletion in an earlier pass moves the rows. A number
        // without a row, or a row without a plan, is skipped.
        TRecordRow *row = FindRow(records, lsh);
        if (!row || row->Disposeplan.isEmpty())
            continue;
        int code = -1;
        if (row->Disposeplan == texts.deleteMark) {
            code = DisposalDelete;
        } else {
            // The lowest state with that text wins. States 8 to 15 can be marked but are not
            // looked for here, so their plans stay.
            for (int k = 0; k <= 7 && code < 0; ++k)
                if (states[size_t(k)].Text == row->Disposeplan)
                    code = k;
        }
        if (code < 0)
            continue;
        const size_t index = size_t(row - records.data());
        switch (ApplyRecordDisposal(dm, records, index, code, states, texts, operatorName, &outcome.error)) {
        case DisposalResult::Done: ++(code == DisposalDelete ? outcome.deleted : outcome.changed); break;
        case DisposalResult::Missing: ++outcome.missing; break;
        // Plans carried out before this one were committed separately and stay done; the numbers
        // after it are not looked at.
        case DisposalResult::Failed: return outcome;
        }
    }
    return outcome;
}
