#include "attendance/inputs.h"

const TTimeSlot *TReferenceData::FindTimeSlot(int timeid) const
{
    for (const TTimeSlot &s : TimeSlots)
        if (s.Timeid == timeid)
            return &s;
    return nullptr;
}

const TLeaveClass *TReferenceData::FindLeaveClass(int classid) const
{
    for (const TLeaveClass &c : LeaveClasses)
        if (c.Classid == classid)
            return &c;
    return nullptr;
}

const TLeaveClass *TReferenceData::FindLeaveClassByName(const QString &name) const
{
    for (const TLeaveClass &c : LeaveClasses)
        if (c.Classname == name)
            return &c;
    return nullptr;
}

const TWorkCode *TReferenceData::FindWorkCode(int workid) const
{
    for (const TWorkCode &w : WorkCodes)
        if (w.Workid == workid)
            return &w;
    return nullptr;
}

const TWorkCode *TReferenceData::FindWorkCodeByName(const QString &name) const
{
    for (const TWorkCode &w : WorkCodes)
        if (w.WorkName.compare(name, Qt::CaseInsensitive) == 0)
            return &w;
    return nullptr;
}
