/*
 * Checks a typed name and password against the stored operators and, on a match, fills the global
 * LoginUser that rights checks consult. Attempt reads the operator's row, compares the password,
 * replaces an old stored form, then gathers the rights words and the department list. The lookups
 * by name settle duplicate names by the lowest OPID, in line with the row order Attempt relies on.
 */
#include "core/login/operatorlogin.h"

#include "core/db/datamodule.h"
#include "core/db/operatorpassword.h"
#include "core/messagepump.h"

namespace {
// The operator's row with his group's rights words; the name column compares without regard to case.
const char *OperatorSql = "select OPInfo.OPID, OPInfo.OPName, OPInfo.OPPwd, OPInfo.OPGroupID, OPGroup.OPGroupName,"
                          " OPGroup.OPGroupPower1, OPGroup.OPGroupPower2, OPGroup.OPGroupPower3,"
                          " OPGroup.OPGroupPower4, OPGroup.OPGroupPower5, OPGroup.OPGroupPower6,"
                          " OPGroup.OPGroupPower7, OPGroup.OPGroupPower8, OPGroup.OPGroupPower9,"
                          " OPGroup.OPGroupPower10, OPGroup.OPGroupPower11, OPGroup.OPGroupPower12,"
                          " OPGroup.OPGroupPower13, OPGroup.OPGroupPower14"
                          " from OPInfo left join OPGroup on OPInfo.OPGroupID = OPGroup.OPGroupID"
                          " where OPInfo.OPName = :OPName order by OPInfo.OPID";

// An empty result means either no rows or a failed query; the caller cannot tell which. Events are
// handled between rows, so other code may run before this returns.
QVector<int> IdsOfOperator(const char *sql, const char *idField, const QString &operatorName)
{
    QVector<int> ids;
    TQuery query(DM);
    query.setSql(QString::fromLatin1(sql));
    query.setParam(QStringLiteral("OPName"), operatorName);
    if (!query.open())
        return ids;
    for (query.first(); !query.eof(); query.next()) {
        ProcessMessages();
        ids << query.fieldByName(QString::fromLatin1(idField)).asInteger();
    }
    return ids;
}

bool StoredPasswordMatches(const QString &stored, const QString &password, bool *legacy)
{
    const PasswordCheck check = CheckOperatorPassword(stored, password);
    *legacy = check == PasswordCheck::RightLegacy;
    return check != PasswordCheck::Wrong;
}
} // namespace

TRightsWords GroupRightsWords(TDataSet &row)
{
    // The braces zero the array first; the loop then fills indexes 1 to 14, the range HasPower
    // accepts.
    TRightsWords words{};
    for (int word = 1; word <= 14; ++word)
        words[word] = row.fieldByName(QStringLiteral("OPGroupPower%1").arg(word)).asInteger();
    return words;
}

void WipePassword(QString &password)
{
    // clear() alone would let go of the buffer with the characters still in it.
    password.fill(QChar(0));
    password.clear();
}

TLoginResult TOperatorLogin::Attempt(const QString &name, QString &password)
{
    // A destructor does the wiping so that every return below, early ones included, leaves the
    // caller's password empty.
    struct Wipe
    {
        QString &text;
        ~Wipe() { WipePassword(text); }
    } wipe{password};

    if (name.isEmpty())
        return TLoginResult::EmptyName;

    TQuery query(DM);
    query.setSql(QString::fromLatin1(OperatorSql));
    query.setParam(QStringLiteral("OPName"), name);
    if (!query.open()) {
        m_error = query.lastError();
        return TLoginResult::DatabaseError;
    }
    if (query.isEmpty())
        return TLoginResult::UnknownName;

    bool legacy = false;
    const int operatorId = query.fieldByName(QStringLiteral("OPID")).asInteger();
    if (!StoredPasswordMatches(query.fieldByName(QStringLiteral("OPPwd")).asString(), password, &legacy)) {
        // The count is not reset within this object: failures 1 and 2 give WrongPassword, the
        // third gives 3 % 3 = 0 and so TooManyWrongPasswords.
        ++m_count;
        return m_count % MaxWrongPasswords != 0 ? TLoginResult::WrongPassword : TLoginResult::TooManyWrongPasswords;
    }
    if (legacy) {
        // The old scrambled form is accepted this once and replaced by a hash.
        SetOperatorPassword(operatorId, password);
    }

    // OperatorDeptList handles events while it reads, so the user is assembled in a local and
    // LoginUser changes only once all parts are there.
    TLoginUser user;
    user.ID = operatorId;
    // ApplyOperatorRights compares this name exactly, so the case the operator typed must not
    // survive.
    user.Name = name.toUpper();
    user.Power = GroupRightsWords(query);
    user.DeptS = OperatorDeptList(operatorId);
    LoginUser = user;
    LoginUser.LoggedIn = true;
    return TLoginResult::LoggedIn;
}

// An unknown id and a failed query both give false. A match with the old stored form counts as
// right but is not rewritten here, and wiping the password stays with the caller.
bool OperatorPasswordMatches(int operatorId, const QString &password)
{
    TQuery query(DM);
    query.setSql(QStringLiteral("select OPPwd from OPInfo where OPID = :OPID"));
    query.setParam(QStringLiteral("OPID"), operatorId);
    if (!query.open() || query.isEmpty())
        return false;
    bool legacy = false;
    return StoredPasswordMatches(query.fieldByName(QStringLiteral("OPPwd")).asString(), password, &legacy);
}

QString OperatorDeptList(int operatorId)
{
    // The leading 0 keeps the list from being empty: departments 3 and 7 give "0,3,7", while none,
    // or a failed query, gives "0".
    QString list = QStringLiteral("0");
    TQuery query(DM);
    query.setSql(QStringLiteral("select Deptid from OpDept where OPid = :opid order by Deptid"));
    query.setParam(QStringLiteral("opid"), operatorId);
    if (!query.open())
        return list;
    for (query.first(); !query.eof(); query.next()) {
        ProcessMessages();
        list += QLatin1Char(',') + QString::number(query.fieldByName(QStringLiteral("Deptid")).asInteger());
    }
    return list;
}

QVector<int> OperatorDeptIds(const QString &operatorName)
{
    // For an unknown name min(OPID) is null, which equals no OPid, so the result is empty.
    return IdsOfOperator("select Deptid from OpDept where OPid = (select min(OPID) from OPInfo where OPName = :OPName)", "Deptid",
                         operatorName);
}

QVector<int> OperatorClientNumbers(const QString &operatorName)
{
    return IdsOfOperator("select ClientNumber from OpClient where OPid = (select min(OPID) from OPInfo where OPName = :OPName)",
                         "ClientNumber", operatorName);
}
