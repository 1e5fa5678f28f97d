/*
 * Lists, for five kinds of table row, which members can be reached by name, pairing each name with
 * a pointer to the member. Code that holds such a list can walk a row's fields without knowing its
 * type in advance. Each list is built on the first call and then shared by all callers as a
 * constant reference, so it costs nothing to ask for it again and no caller can change it. The
 * order of the entries is the order in which a caller walking the list meets the fields.
 */
#include "attendance/rowfields.h"

// The member gtype is not listed, and LoadSavedRecords sets it, like Lsh, on every row it loads
// instead of relying on a saved value.
const std::vector<TRowField<TRecordRow>> &RecordFields()
{
    using R = TRecordRow;
    // Name and member pointer are written separately, and the compiler does not check that they
    // agree. An entry that pairs a name with another member of the same type still compiles, so
    // both halves have to be changed together. Lsh and UidS carry the extra argument false, unlike
    // the other entries.
    static const std::vector<TRowField<R>> fields = {Field("Lsh", &R::Lsh, false),      Field("Uid", &R::Uid),
                                                     Field("UidS", &R::UidS, false),    Field("Ucode", &R::Ucode),
                                                     Field("Checktime", &R::Checktime), Field("Udept", &R::Udept),
                                                     Field("Uname", &R::Uname),         Field("Utype", &R::Utype),
                                                     Field("Utypename", &R::Utypename), Field("Sensorid", &R::Sensorid),
                                                     Field("Timename", &R::Timename),   Field("Disposeplan", &R::Disposeplan),
                                                     Field("Errorshow", &R::Errorshow), Field("Checked", &R::Checked),
                                                     Field("UAttFlag", &R::UAttFlag),   Field("UAttFlagName", &R::UAttFlagName),
                                                     Field("UWorktype", &R::UWorktype), Field("ULogid", &R::ULogid)};
    return fields;
}

// AWorktime and UWorktime have the meaning of the shift analysis here, presence in the first and
// credited time in the second. That is the reverse of a working slot, so code that moves values by
// these names into a TSlotRow has to exchange them as LoadSavedSlots does.
const std::vector<TRowField<TUClassRow>> &UClassFields()
{
    using U = TUClassRow;
    // Apart from NoworkReport, the entries marked false are values that CopySlotRows sets itself,
    // outside CopySharedSlotFields: Lsh, UidS, gbreaktime and the four shift texts. LoadSavedSlots
    // reads none of them back. A field added to CopySharedSlotFields needs an entry here too if it
    // is to be reached by name.
    static const std::vector<TRowField<U>> fields = {Field("Lsh", &U::Lsh, false),
                                                     Field("Uid", &U::Uid),
                                                     Field("UidS", &U::UidS, false),
                                                     Field("Ucode", &U::Ucode),
                                                     Field("UDate", &U::UDate),
                                                     Field("Udept", &U::Udept),
                                                     Field("Uname", &U::Uname),
                                                     Field("TimeName", &U::TimeName),
                                                     Field("OnTime", &U::OnTime),
                                                     Field("OffTime", &U::OffTime),
                                                     Field("SOntime", &U::SOntime),
                                                     Field("SOfftime", &U::SOfftime),
                                                     Field("EOntime", &U::EOntime),
                                                     Field("EOfftime", &U::EOfftime),
                                                     Field("LateTime", &U::LateTime),
                                                     Field("EarlyTime", &U::EarlyTime),
                                                     Field("OnFlag", &U::OnFlag),
                                                     Field("OffFlag", &U::OffFlag),
                                                     Field("Workday", &U::Workday),
                                                     Field("WorkLong", &U::WorkLong),
                                                     Field("AOntime", &U::AOntime),
                                                     Field("AOfftime", &U::AOfftime),
                                                     Field("TLate", &U::TLate),
                                                     Field("TEarly", &U::TEarly),
                                                     Field("TAdd", &U::TAdd),
                                                     Field("IsNoIn", &U::IsNoIn),
                                                     Field("IsNoOut", &U::IsNoOut),
                                                     Field("IsNowork", &U::IsNowork),
                                                     Field("NoworkReport", &U::NoworkReport, false),
                                                     Field("IsFreeTime", &U::IsFreeTime),
                                                     Field("IsOverTime", &U::IsOverTime),
                                                     Field("Memo", &U::Memo),
                                                     Field("MemoTime", &U::MemoTime),
                                                     Field("AbnorFlag", &U::AbnorFlag),
                                                     Field("AOntime2", &U::AOntime2),
                                                     Field("AOfftime2", &U::AOfftime2),
                                                     Field("UWorktime", &U::UWorktime),
                                                     Field("UWorkname", &U::UWorkname),
                                                     Field("AWorktime", &U::AWorktime),
                                                     Field("Checked", &U::Checked),
                                                     Field("gbreaktime", &U::gbreaktime, false),
                                                     Field("gshifttime", &U::gshifttime, false),
                                                     Field("OnTime2", &U::OnTime2, false),
                                                     Field("OffTime2", &U::OffTime2, false),
                                                     Field("ShiftTime", &U::ShiftTime, false)};
    return fields;
}

// CalcSavedAttendance works from Uid, Abnorshow, Timelong, Begintime, Endtime and Remark, so these
// six have to stay in the list for rows that are restored through it.
const std::vector<TRowField<TAbnorRow>> &AbnorFields()
{
    using A = TAbnorRow;
    // Timelong is time as text, which the totals read with TimeOfText, and Abnorshow is the shown
    // name of the state, not its number.
    static const std::vector<TRowField<A>> fields = {
        Field("Lsh", &A::Lsh, false),      Field("Uid", &A::Uid),         Field("UidS", &A::UidS, false),
        Field("Ucode", &A::Ucode),         Field("Udept", &A::Udept),     Field("Uname", &A::Uname),
        Field("Begintime", &A::Begintime), Field("Endtime", &A::Endtime), Field("Abnorshow", &A::Abnorshow),
        Field("Timelong", &A::Timelong),   Field("Workday", &A::Workday), Field("Worklong", &A::Worklong),
        Field("Remark", &A::Remark)};
    return fields;
}

// Unlike the three lists above, this one marks no entry false, not even Lsh.
const std::vector<TRowField<TDayRecordRow>> &DayRecordFields()
{
    using D = TDayRecordRow;
    // The names are spelled as the members are, and that differs between row types: the date is
    // Udate here but UDate in the shift-analysis and day-list rows.
    static const std::vector<TRowField<D>> fields = {
        Field("Lsh", &D::Lsh),     Field("Uid", &D::Uid),          Field("Ucode", &D::Ucode), Field("Udept", &D::Udept),
        Field("Uname", &D::Uname), Field("Udate", &D::Udate),      Field("Uweek", &D::Uweek), Field("Utime", &D::Utime),
        Field("Times", &D::Times), Field("Worktime", &D::Worktime)};
    return fields;
}

// The punch times and time slot names that FillDayList writes, CheckTime and TimeTable, are not in
// this list. They are indexed members, and a pointer to member cannot name a single element of an
// array, so a caller has to read them from the row directly.
const std::vector<TRowField<TDayListRow>> &DayListFields()
{
    using L = TDayListRow;
    // The units differ from field to field. LateTime and EarlyTime are whole minutes, while
    // AbsentTime, OverTime, LeaveTime, GCTime and QJTime are hours, so 90 minutes are 90 in
    // LateTime but 1.5 in OverTime. The fields beginning with f hold amounts worked out by the
    // rule of their item. WorkTime is in hours until CopyDayList replaces it with the rounded
    // value.
    static const std::vector<TRowField<L>> fields = {Field("Lsh", &L::Lsh),
                                                     Field("UDept", &L::UDept),
                                                     Field("Uid", &L::Uid),
                                                     Field("Ucode", &L::Ucode),
                                                     Field("UName", &L::UName),
                                                     Field("UDate", &L::UDate),
                                                     Field("UWeek", &L::UWeek),
                                                     Field("LateTime", &L::LateTime),
                                                     Field("EarlyTime", &L::EarlyTime),
                                                     Field("AbsentTime", &L::AbsentTime),
                                                     Field("OverTime", &L::OverTime),
                                                     Field("WorkTime", &L::WorkTime),
                                                     Field("LeaveClass", &L::LeaveClass),
                                                     Field("LeaveTime", &L::LeaveTime),
                                                     Field("LateTimes", &L::LateTimes),
                                                     Field("EarlyTimes", &L::EarlyTimes),
                                                     Field("AbsentDays", &L::AbsentDays),
                                                     Field("ActualDays", &L::ActualDays),
                                                     Field("GCTime", &L::GCTime),
                                                     Field("QJTime", &L::QJTime),
                                                     Field("TimeNumber", &L::TimeNumber),
                                                     Field("fLateTime", &L::fLateTime),
                                                     Field("fEarlyTime", &L::fEarlyTime),
                                                     Field("fAbsentTime", &L::fAbsentTime),
                                                     Field("fOverTime", &L::fOverTime)};
    return fields;
}
