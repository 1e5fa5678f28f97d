#pragma once
// The holiday page's logic: the holidays of Holiday, each a name, a first day and a number of days.
// Several holidays can be selected; "修改" works on exactly one. Overlaps are not tested.
#include "core/operatorrights.h"
#include "core/login/pageaction.h"

#include <QDate>
#include <QList>
#include <QString>

class TDM;

inline constexpr int HolidayNameLength = 20;                   // H_Name
inline constexpr int HolidayDaysMin = 1, HolidayDaysMax = 100; // H_Day, built-in 1

struct THolidayEditors
{
    QString name; // H_Name
    QDate date;   // H_Date, written as "yyyy-mm-dd"
    int days = 1; // H_Day
};

class THolidayEditor
{
public:
    THolidayEditor(TDM &dm, OperatorInterface &op, const TLoginUser &user = LoginUser);

    // A click on a row: name, first day and days into the editors; a row without a first day leaves the
    // date as it is. False (editors unchanged) when there is no such holiday.
    bool Show(int holidayId, THolidayEditors &editors);

    // "增加": nothing happens without a name; a row the database refuses is dropped without a message;
    // success shows none. newId receives the holiday's id.
    TActionOutcome Add(const THolidayEditors &editors, int *newId = nullptr);
    // "修改": only with exactly one holiday selected and a name typed; "修改成功！" on success.
    TActionOutcome Change(const QList<int> &selectedIds, const THolidayEditors &editors);
    // "删除": every selected holiday at once, without a question.
    TActionOutcome Delete(const QList<int> &selectedIds);

private:
    QVariantMap columnValues(const THolidayEditors &editors) const;

    TDM &m_dm;
    OperatorInterface &m_op;
    const TLoginUser &m_user;
};
