#pragma once
// What the door-access actions share: the operator's right checked where the action runs, the texts
// of their messages, statements with bound values on the data module, and how an action ended.
#include "core/operatorinterface.h"
#include "core/operatorrights.h"

#include <QString>
#include <QVariantMap>

class TDM;
class TQuery;

// How an action ended.
enum class TAccessOutcome {
    Done,    // carried out
    Nothing, // the input asks for nothing (no employee, no id typed, the operator cancelled)
    Refused, // the operator lacks the right, or the input was refused; he was told
    Failed,  // the database refused a change; he was told why
};

// The ribbon items whose rights govern these actions: rights word 4 items 5 and 6, word 1 item 9.
inline const QString SetPowerItem = QStringLiteral("S_SetPower");
inline const QString CopyPowerItem = QStringLiteral("S_Copypower");
inline const QString AccessSetItem = QStringLiteral("S_AccessSet");

// True when the operator's rights reach the ribbon item; otherwise tells him "没有操作权限！" (picture 2).
bool MayRunAccessAction(const QString &ribbonItem, const TLoginUser &user, OperatorInterface &op);

// "保存失败：<reason>" (picture 2).
void TellAccessSaveFailure(OperatorInterface &op, const QString &reason);

// One statement with named values; error (when given) says why it failed.
bool RunAccessStatement(TDM &dm, const QString &sql, const QVariantMap &values, QString *error = nullptr);
// A query opened with named values; error (when given) says why it failed.
bool OpenAccessQuery(TQuery &query, const QString &sql, const QVariantMap &values, QString *error = nullptr);

// Several statements as one step on the module's connection: rolled back unless commit() succeeded.
class TAccessTransaction
{
public:
    explicit TAccessTransaction(TDM &dm);
    ~TAccessTransaction();
    TAccessTransaction(const TAccessTransaction &) = delete;
    TAccessTransaction &operator=(const TAccessTransaction &) = delete;
    bool commit(QString *error = nullptr);

private:
    TDM &m_dm;
    bool m_open = false;
};
