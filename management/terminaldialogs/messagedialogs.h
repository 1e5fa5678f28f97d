#pragma once
// The message dialog (TFrmMessage) and the two status-switch dialogs (TFrmSetStatus by entry,
// TFrmSetStatus2 by weekday) without their windows. The message list is DM.MemMessage, kept equal to
// what the terminal holds.
#include "devicecomm/settingswrappers.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

class OperatorInterface;

class TMessageDialog
{
public:
    // label: the terminal's number and its name in square brackets.
    TMessageDialog(OperatorInterface &op, QString label);
    ~TMessageDialog(); // the list is closed with the dialog

    enum class Focus { None, Userid, Text };

    int E_Flag = 0; // 0 private, 1 public
    QString E_Userid;
    QDate S_Date = QDate::currentDate(), E_Date = QDate::currentDate();
    QString E_Text;
    bool useridEnabled = true;
    // Called with (done, total) while messages are read or deleted.
    std::function<void(int done, int total)> progress;

    // E_FlagChange: a public message goes to everybody (employee id 0).
    void SetKind(int index);
    // S_Add. Returns the editor to focus when the input was refused before anything was sent.
    Focus Add();
    // S_Read: the heads, then each text and the employee's name and department.
    bool Read();
    // S_Delsel: the messages of these slots, once confirmed; exactly the rows whose delete the
    // terminal accepted leave the list.
    bool DeleteSelected(const QList<int> &messageIds);
    // S_Delall, once confirmed; the list is emptied only when the terminal accepted.
    bool DeleteAll();

    static QStringList KindItems();

private:
    bool EmployeeExists(const QString &userid) const;
    void Step(int done, int total) const;

    OperatorInterface &m_op;
    QString m_label;
};

// The state names the status lists offer: the attendance states 0 to 7.
QStringList StatusSwitchStateItems();

class TStatusSwitchDialog
{
public:
    // label: clientid(clientname) of the current row.
    TStatusSwitchDialog(OperatorInterface &op, QString label);

    int C_sn = -1; // entry index 0-15 (entries 1-16); -1 none chosen
    TFrmSetStatusValues values;

    bool Get(); // false also when no entry is chosen (nothing sent)
    bool Set(); // needs an entry and a state

private:
    OperatorInterface &m_op;
    QString m_label;
};

class TWeekStatusSwitchDialog
{
public:
    TWeekStatusSwitchDialog(OperatorInterface &op, QString label);

    int C_sn = -1; // weekday 0 Sunday - 6 Saturday; -1 none chosen
    TFrmSetStatus2Values values;

    bool Get();
    bool Set(); // a period without a state goes out as 00:00-00:00 with state 0

    static QStringList WeekdayItems();

private:
    OperatorInterface &m_op;
    QString m_label;
};
