/*
 * Builds a complete small engine setup in memory and offers helpers for slots, records and whole
 * matching runs. The engine is built over the parameters, reference data and tables kept beside
 * it, so a test changes those members, calls the engine and reads the tables. For matching, the
 * period must be set and the slots be in place before Match is called.
 */
#pragma once
#include "attendance/engine.h"

#include <QDate>
#include <memory>

// A small world for the engine: parameters, the nine items in minutes, the sixteen states, slots and
// shifts, and the tables the engine writes.
struct EngineWorld
{
    TBasePar par;
    std::array<TRULE, StatItemCount> rules;
    std::array<TStatusText, 16> states;
    TReferenceData reference;
    TAttendanceTexts texts;
    TAttendanceTables tables;
    // Declared after the parameters, texts and tables it is built from, so it is destroyed before
    // them.
    std::unique_ptr<TAttendanceEngine> engine;
    TEmployee emp;

    EngineWorld()
    {
        par.DayLong = 480;
        // In minutes: the matching tests pair two punches only if they lie between 10 minutes and
        // 12 hours (720) apart.
        par.MinWorkLong = 10;
        par.MaxWorkLong = 720;
        par.LateTime = 60;
        par.EarlyTime = 60;
        par.WOvertime = 1;
        par.HOvertime = 1.5L;
        par.FOvertime = 2;
        par.gw_leave1 = 24;
        par.gr_leave2 = 24;
        par.gh_leave3 = 24;
        const char *symbols[] = {"N", "L", "E", "B", "Q", "A", "O", "J", "F"};
        for (int i = 0; i < StatItemCount; ++i) {
            rules[size_t(i)].Name = StatItemKeys[size_t(i)];
            rules[size_t(i)].Dname = 0;
            rules[size_t(i)].Dcount = 1;
            rules[size_t(i)].Scontrol = 2;
            rules[size_t(i)].Showas = symbols[i];
        }
        // Six states get words, the other ten their number as text. The matching tests expect
        // these words as the plan when a state is corrected.
        const char *names[] = {"In", "Out", "GoOut", "FreeOT", "Break", "5"};
        for (int i = 0; i < 16; ++i) {
            states[size_t(i)].Id = QString::number(i);
            states[size_t(i)].Char = QString::number(i);
            states[size_t(i)].Text = i < 6 ? QString(names[i]) : QString::number(i);
        }
        texts.DisposeRecord = "DEL";
        // The texts carry their own index, so a test that sees "E3" knows which entry the engine
        // took.
        for (int i = 1; i <= 5; ++i)
            texts.RecordErrorType[size_t(i)] = QStringLiteral("E%1").arg(i);
        for (int i = 0; i <= 6; ++i)
            texts.AttFlag[size_t(i)] = QStringLiteral("F%1").arg(i);
        texts.Beaway = "Trip";
        texts.ScheduleType1 = "Unscheduled";
        for (int i = 0; i < 7; ++i)
            texts.Week[size_t(i)] = QString::number(i);
        emp.Userid = "7";
        emp.Name = "Wang";
        emp.Deptname = "Sales";
        emp.ClassFlag = 1;
        emp.Isovertime = true;
        Rebuild();
    }

    // Replaces the engine object, so state kept inside the old one is lost while the contents of
    // the tables stay.
    void Rebuild() { engine = std::make_unique<TAttendanceEngine>(par, rules, states, reference, texts, tables); }

    static int Day(int y, int m, int d) { return DayNumber(QDate(y, m, d)); }

    static TTimeSlot Slot(int id, const QString &name, const QString &in, const QString &out, const QString &bin,
                          const QString &ein, const QString &bout, const QString &eout, int workLong = 480, double workDays = 1)
    {
        TTimeSlot s;
        s.Timeid = id;
        s.Timename = name;
        s.Intime = in;
        s.Outtime = out;
        s.BIntime = bin;
        s.EIntime = ein;
        s.BOuttime = bout;
        s.EOuttime = eout;
        s.Longtime = workLong;
        s.WorkDays = workDays;
        s.MustIn = true;
        s.MustOut = true;
        return s;
    }

    // One slot as it stands after expansion on a day.
    TSlotRow SlotRow(const TTimeSlot &slot, int day)
    {
        TSlotRow row;
        row.Uid = 7;
        row.Ucode = "7";
        row.UDate = DayText(day);
        row.TimeName = slot.Timename;
        // The windows depend on par.TwoDay, so it has to be set before the row is made.
        engine->SetSlotWindows(row, slot, day);
        row.LateTime = slot.Latetime;
        row.EarlyTime = slot.Leavetime;
        row.OnFlag = slot.MustIn;
        row.OffFlag = slot.MustOut;
        row.Workday = slot.WorkDays;
        row.WorkLong = slot.Longtime;
        row.IsFreeTime = slot.IsFreeTime;
        row.IsOverTime = slot.IsOverTime;
        return row;
    }

    static TCheckRecord Rec(const QString &time, int state, bool manual = false, int logid = 0)
    {
        TCheckRecord r;
        // Record ids run on across all tests of the program; a logid of 0 takes the next one.
        static int next = 1;
        r.Logid = QString::number(logid ? logid : next++);
        r.Userid = "7";
        r.CheckTimeText = time;
        r.Checktime = DateTimeOfText(time);
        r.Checktype = state;
        r.Checked = manual;
        r.Name = "Wang";
        r.Deptname = "Sales";
        return r;
    }

    // Matches the records in order with the matcher of the employee's kind, after preparing the
    // per-employee tables, as the statistics run does.
    void Match(const std::vector<TCheckRecord> &records)
    {
        // MemTab is left alone, since it holds the slots the test has prepared; times booked there
        // by an earlier Match stay too.
        tables.MemRec.clear();
        tables.MemRecord.clear();
        engine->AddDayRecordRows(emp);
        for (TCheckRecord r : records) {
            // Checktype is used as an index here, so it must lie in 0 to 15.
            r.StatusText = states[size_t(r.Checktype)].Text;
            if (emp.ClassFlag == 1)
                engine->MatchRecordToShift(emp, r);
            else if (emp.ClassFlag == 2)
                engine->MatchRecordToAutoShift(emp, r);
            else
                engine->MatchRecordUnscheduled(emp, r);
        }
    }

    const TRecordRow &RecordAt(const QString &time) const
    {
        for (const TRecordRow &r : tables.MemRecord)
            if (r.Checktime == time)
                return r;
        // A reference is returned, so the row for a time that isn't found has to outlive the call.
        static TRecordRow none;
        none.Checktime = "<none>";
        return none;
    }
};
