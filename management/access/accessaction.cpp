/*
 * Checks an operator's right, tells him of refusals and save failures, and runs SQL for the
 * door-access actions. An action asks MayRunAccessAction first, then sends its statements through
 * RunAccessStatement or OpenAccessQuery, and can pass the reason they hand back to
 * TellAccessSaveFailure. Where several statements belong together, the caller creates a
 * TAccessTransaction before the first one and ends with commit().
 */
#include "management/access/accessaction.h"

#include "core/db/datamodule.h"
#include "core/db/query.h"
#include "core/language.h"

#include <QSqlDatabase>
#include <QSqlError>

bool MayRunAccessAction(const QString &ribbonItem, const TLoginUser &user, OperatorInterface &op)
{
    if (OperatorMay(ribbonItem, user))
        return true;
    op.Inform(MsgBoxCaption,
              TranslateText(QStringLiteral("Resource"), QStringLiteral("Information14"), QString::fromUtf8("没有操作权限！")),
              InfoPicture::Failure);
    return false;
}

void TellAccessSaveFailure(OperatorInterface &op, const QString &reason)
{
    op.Inform(
        MsgBoxCaption,
        FormatText(TranslateText(QStringLiteral("Resource"), QStringLiteral("SaveDataError"), QString::fromUtf8("保存失败：%s")),
                   {reason}),
        InfoPicture::Failure);
}

namespace {
void Prepare(TQuery &query, const QString &sql, const QVariantMap &values)
{
    // Closing first lets a caller reuse one query object for several statements, as LostTerminals
    // does in its loop.
    query.close();
    query.setSql(sql);
    for (auto it = values.begin(); it != values.end(); ++it)
        query.setParam(it.key(), it.value());
}
} // namespace

bool RunAccessStatement(TDM &dm, const QString &sql, const QVariantMap &values, QString *error)
{
    TQuery query(&dm);
    Prepare(query, sql, values);
    const bool ok = query.execSql();
    if (!ok && error)
        *error = query.lastError();
    return ok;
}

bool OpenAccessQuery(TQuery &query, const QString &sql, const QVariantMap &values, QString *error)
{
    Prepare(query, sql, values);
    const bool ok = query.open();
    if (!ok && error)
        *error = query.lastError();
    return ok;
}

TAccessTransaction::TAccessTransaction(TDM &dm) : m_dm(dm)
{
    // A begin that fails shows up only at commit(), which then returns false with "no
    // transaction".
    m_open = m_dm.database().transaction();
}

TAccessTransaction::~TAccessTransaction()
{
    // An early return in the caller gets here with m_open still true, and its statements are
    // undone.
    if (m_open)
        m_dm.database().rollback();
}

bool TAccessTransaction::commit(QString *error)
{
    QSqlDatabase db = m_dm.database();
    const bool ok = m_open && db.commit();
    if (!ok) {
        if (error)
            *error = m_open ? db.lastError().text() : QStringLiteral("no transaction");
        if (m_open)
            db.rollback();
    }
    // Cleared on success and failure alike, so the destructor does not roll back a second time.
    m_open = false;
    return ok;
}
