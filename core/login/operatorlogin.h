#pragma once
#include "core/operatorrights.h"

#include <QString>
#include <QVector>

class TDataSet;

enum class TLoginResult {
    EmptyName,             // nothing typed: the name field takes the focus
    UnknownName,           // no operator of that name; does not count as a wrong password
    WrongPassword,         // counted; RemainingChances() tells how many are left
    TooManyWrongPasswords, // the third wrong password: the program ends
    LoggedIn,              // LoginUser holds the operator
    DatabaseError,         // the operators could not be read; Error() says why, the form stays open
};

// One login form's attempts. Three wrong passwords in one form end the program.
class TOperatorLogin
{
public:
    static constexpr int MaxWrongPasswords = 3;

    // Checks the name and password against the operators; on success fills LoginUser (rights words of
    // his group, his departments) and marks him logged in. A stored password of the old scrambled kind is
    // replaced by a hash at this login. The password text is wiped before returning.
    TLoginResult Attempt(const QString &name, QString &password);

    int Count() const { return m_count; } // wrong passwords since the form was created
    int RemainingChances() const { return MaxWrongPasswords - m_count; }
    QString Error() const { return m_error; }

private:
    int m_count = 0;
    QString m_error;
};

// Whether the typed password is the operator's stored one. Used by the login and by the password
// page, which checks the old password here since no copy of it is kept after login.
bool OperatorPasswordMatches(int operatorId, const QString &password);

// "0" followed by ",<Deptid>" for each department of the operator, ascending.
QString OperatorDeptList(int operatorId);
// The Deptid / ClientNumber rows of an operator by name (OpDept / OpClient), in table order. Names
// compare without regard to case; of two operators whose names differ only so, the first one counts,
// as at the login.
QVector<int> OperatorDeptIds(const QString &operatorName);
QVector<int> OperatorClientNumbers(const QString &operatorName);

// OPGroupPower1 to OPGroupPower14 of a dataset's current row; 0 where a word is empty.
TRightsWords GroupRightsWords(TDataSet &row);

// Overwrites a password's characters before it is released.
void WipePassword(QString &password);
