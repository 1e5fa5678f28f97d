/*
 * Builds the filtered employee query and supplies what is shown or done around it: template bits,
 * terminal lists, display texts, allowed commands and the employees in the form a terminal
 * operation takes. TEmployeeGridExtras::Load has to run before HasTemplate and Terminals, which
 * only look into its two hashes and so show the state of the last load. RunOnEmployeeTerminals
 * collects the terminals from UserPower, has SelectedEmployeesOf read the people from Userinfo,
 * and hands both on. CustomFieldNames and MayRunPersonnelCommand also serve the export and the
 * removal.
 */
#include "management/personnel/employeelist.h"

#include "core/db/datamodule.h"
#include "core/db/dbvalues.h"
#include "core/db/gridmodel.h"
#include "core/db/query.h"
#include "core/db/records.h"
#include "core/db/sqldialect.h"
#include "core/language.h"
#include "management/access/terminalenrolment.h"
#include "management/personnel/personneltexts.h"

#include <QSet>
#include <QSqlQuery>

namespace {

// A LIKE pattern that finds the text anywhere, its own wildcards taken literally.
QString ContainsPattern(const QString &text)
{
    // The exclamation mark is the character named in the query's escape clause, so it has to be
    // escaped as well. The text 50%_a becomes %50!%!_a%.
    QString escaped;
    for (const QChar c : text) {
        if (c == QLatin1Char('!') || c == QLatin1Char('%') || c == QLatin1Char('_'))
            escaped += QLatin1Char('!');
        escaped += c;
    }
    return QLatin1Char('%') + escaped + QLatin1Char('%');
}

} // namespace

bool OpenEmployeeQuery(TQuery &users, const TEmployeeFilter &filter, QString *error)
{
    TDM *dm = users.module();
    const QString idOrName = filter.idOrName.trimmed();
    const QString terminal = filter.terminal.trimmed();
    users.close();
    // The department ids stand in the statement itself, which works because ParseIdList has turned
    // them into integers; the typed texts are bound further down.
    QString sql = QStringLiteral("select * from Userinfo where Deptid in (%1)").arg(SqlIdList(ParseIdList(filter.deptIds)));
    QVariantMap values;
    if (!idOrName.isEmpty()) {
        // The code must match as a whole, the name in any part: 12 finds the code 12 but not 123,
        // and also the name A12B.
        sql += QStringLiteral(" and (UserCode = :code or Name like :name escape '!')");
        values.insert(QStringLiteral("code"), idOrName);
        values.insert(QStringLiteral("name"), ContainsPattern(idOrName));
    }
    if (!terminal.isEmpty()) {
        // Digits only reach the field; anything else is no terminal number and matches nobody.
        bool number = false;
        // Read as 64 bits because the ten digits the field takes can exceed a 32-bit integer.
        const qint64 clientNumber = terminal.toLongLong(&number);
        sql += QStringLiteral(" and Userid in (select Userid from UserPower where ClientNumber = :terminal)");
        values.insert(QStringLiteral("terminal"), number ? clientNumber : qint64(-1));
    }
    // The second key settles ids with the same number, such as 7 and 07, so that the order stays
    // fixed between pages. Without a data module the SQLite form of the order is used.
    sql += QStringLiteral(" order by ") + NumericIdOrder(dm ? dm->kind() : DbKind::SQLite, QStringLiteral("Userid"))
           + QStringLiteral(", Userid");
    users.setSql(sql);
    // The map holds just the values whose placeholders were added above, so no parameter is set
    // that the statement lacks.
    for (auto it = values.begin(); it != values.end(); ++it)
        users.setParam(it.key(), it.value());
    const bool ok = users.openOnDemand(TGridModel::PageRows);
    if (!ok && error)
        *error = users.lastError();
    return ok;
}

bool TEmployeeGridExtras::Load(TDM &dm)
{
    // Both hashes are emptied first, so no entry of an earlier load survives a failure. If the
    // second read fails, the templates are loaded and the terminals stay empty.
    m_templates.clear();
    m_terminals.clear();
    QSqlQuery q(dm.database());
    q.setForwardOnly(true);
    if (!q.exec(QStringLiteral("select Userid, Fingerid from UserFinger")))
        return false;
    while (q.next()) {
        const int finger = q.value(1).toInt();
        // The range test guards the shift: shifting 32 bits by a negative count or by 32 and more
        // is undefined. Fingers 0 and 1 together give the value 3.
        if (finger >= 0 && finger < 32)
            m_templates[q.value(0).toString()] |= quint32(1) << finger;
    }
    // The list is built in row order, so this sorting is what puts the numbers in order: rows 3
    // and 12 give 3,12.
    if (!q.exec(QStringLiteral("select Userid, ClientNumber from UserPower order by Userid, ClientNumber")))
        return false;
    while (q.next()) {
        QString &list = m_terminals[q.value(0).toString()];
        if (!list.isEmpty())
            list += QLatin1Char(',');
        list += q.value(1).toString();
    }
    return true;
}

// An employee without an entry has the bits 0 and so no template. Asking for 11 is also true when
// only bit 12 is set, while asking for 12 tests bit 12 alone.
bool TEmployeeGridExtras::HasTemplate(const QString &userId, int fingerId) const
{
    const quint32 bits = m_templates.value(userId);
    if (fingerId == 11)
        return bits & ((1u << 11) | (1u << 12));
    return fingerId >= 0 && fingerId < 32 && (bits & (quint32(1) << fingerId));
}

QString TEmployeeGridExtras::Terminals(const QString &userId) const
{
    return m_terminals.value(userId);
}

const QStringList &SelectionItems()
{
    static const QStringList items{"S_ModifyU",   "S_DelU",     "S_Move", "S_Leaving",
                                   "S_Copypower", "S_SetPower", "S_UpFP", "S_DelU2"};
    return items;
}

// Each item gets an entry, false ones included, so a caller that applies the hash also switches
// commands off.
QHash<QString, bool> PersonnelSelectionStates(int selected)
{
    QHash<QString, bool> states;
    for (const QString &item : SelectionItems())
        states.insert(item, selected == 1 || (selected > 1 && item != QLatin1String("S_ModifyU")));
    return states;
}

QString UserTypeText(int mgFlag)
{
    return mgFlag == 3 ? PersonnelResource("yhlx2", "管理员") : PersonnelResource("yhlx1", "普通用户");
}

// The number in the resource key is one above the mode: mode 1 reads bdfs2. Mode 0 and values
// outside 1 to 5 share the default text.
QString VerifyModeText(int userFlag)
{
    switch (userFlag) {
    case 1: return PersonnelResource("bdfs2", "卡+指纹");
    case 2: return PersonnelResource("bdfs3", "密码+指纹");
    case 3: return PersonnelResource("bdfs4", "卡+密码");
    case 4: return PersonnelResource("bdfs5", "编号+指纹");
    case 5: return PersonnelResource("bdfs6", "卡+密码+指纹");
    default: return PersonnelResource("bdfs1", "独立");
    }
}

QString AccessGroupText(const QString &groupName, const QString &powerFlag)
{
    if (!groupName.isEmpty())
        return groupName;
    if (powerFlag == QLatin1String("0"))
        return PersonnelResource("Group0", "常闭组");
    if (powerFlag == QLatin1String("1"))
        return PersonnelResource("Group1", "常开组");
    return powerFlag;
}

// Employees that are not found or cannot be read are left out, so the result can be shorter than
// the id list. An id given twice comes out twice.
QList<TSelectedEmployee> SelectedEmployeesOf(TDM &dm, const QStringList &userIds)
{
    QHash<QString, TSelectedEmployee> found;
    TQuery q(&dm);
    q.setSql(QStringLiteral("select Userid, Cardnum, Name, Pwd, MgFlag, UserFlag, admingroupid, accessfrom, accessto "
                            "from Userinfo where Userid = :id"));
    for (const QString &id : userIds) {
        q.setParam(QStringLiteral("id"), id);
        if (!q.open() || q.isEmpty())
            continue;
        const auto text = [&q](const char *field) { return DbText(q.fieldByName(QString::fromLatin1(field)).value()); };
        TSelectedEmployee e;
        bool number = false;
        const qint64 uid = id.toLongLong(&number);
        // Leading zeros go: 007 becomes 7. An id that is no number is passed on as it is.
        e.uid64 = number ? QString::number(uid) : id;
        e.Cardnum = text("Cardnum");
        e.Name = text("Name");
        e.Pwd = text("Pwd");
        e.MgFlag = text("MgFlag");
        e.UserFlag = text("UserFlag");
        e.admingroupid = text("admingroupid");
        // Ten characters keep the date and cut a time behind it: 2024-05-01 00:00:00 becomes
        // 2024-05-01.
        e.accessfrom = text("accessfrom").left(10);
        e.accessto = text("accessto").left(10);
        found.insert(id, e);
    }
    QList<TSelectedEmployee> out;
    for (const QString &id : userIds)
        if (found.contains(id))
            out << found.value(id);
    return out;
}

bool RunOnEmployeeTerminals(TDM &dm, int operation, const QStringList &userIds, OperatorInterface &op, const TLoginUser &user)
{
    // A set, so a terminal that several employees share is handed over once.
    QSet<int> terminals;
    TQuery q(&dm);
    q.setSql(QStringLiteral("select ClientNumber from UserPower where Userid = :id"));
    for (const QString &id : userIds) {
        q.setParam(QStringLiteral("id"), id);
        if (q.open())
            for (q.first(); !q.eof(); q.next())
                terminals.insert(q.value(0).toInt());
    }
    if (terminals.isEmpty())
        return false;
    // The return value only says that a right was found; how the operation went on the terminals
    // is not passed back.
    RunOnOperatorTerminals(operation, terminals, SelectedEmployeesOf(dm, userIds), op, user);
    return true;
}

QStringList CustomFieldNames(TDM &dm)
{
    QSqlQuery q(dm.database());
    if (!q.exec(QStringLiteral("select CustomField from BasePara")) || !q.next())
        return {};
    QStringList names;
    // Empty parts are dropped, among them the one after the closing comma, so positions count
    // named fields only: a,,b, gives a and b.
    for (const QString &name : q.value(0).toString().split(QLatin1Char(',')))
        if (!name.trimmed().isEmpty())
            names << name.trimmed();
    return names;
}

// A refusal has already been shown to the operator when this returns false, so callers just
// return.
bool MayRunPersonnelCommand(const QString &item, OperatorInterface &op, const TLoginUser &user)
{
    if (OperatorMay(item, user))
        return true;
    op.Inform(MsgBoxCaption, PersonnelResource("Information14", "没有操作权限！"), InfoPicture::Failure);
    return false;
}
