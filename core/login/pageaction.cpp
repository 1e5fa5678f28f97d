/*
 * Gives page actions one path: check the right, run the SQL with bound values, tell the operator
 * of a failure and report the end as a TActionOutcome. MayRunPageAction stands before the work in
 * both DeleteSelectedRows and RunOnChosenTerminals, and RunStatement and OpenQuery share Bind.
 * Statements that must stand or fall together run between begin and commit of one
 * TSettingsTransaction.
 */
#include "core/login/pageaction.h"

#include "core/db/datamodule.h"
#include "core/db/query.h"
#include "core/db/records.h"
#include "core/language.h"
#include "core/operatorrights.h"

#include <QLocale>
#include <QSqlDatabase>
#include <QSqlError>
#include <cmath>

QString ResourceText(const char *key, const char *defaultText)
{
    return TranslateText(QStringLiteral("Resource"), QString::fromLatin1(key), QString::fromUtf8(defaultText));
}

QString MessageSectionText(const char *key, const char *defaultText)
{
    return TranslateText(QStringLiteral("Message"), QString::fromLatin1(key), QString::fromUtf8(defaultText));
}

bool MayRunPageAction(const QString &ribbonItem, const TLoginUser &user, OperatorInterface &op)
{
    if (OperatorMay(ribbonItem, user))
        return true;
    op.Inform(MsgBoxCaption, ResourceText("Information14", "没有操作权限！"), InfoPicture::Failure);
    return false;
}

TActionOutcome DeleteSelectedRows(TDM &dm, OperatorInterface &op, const TLoginUser &user, const QString &ribbonItem,
                                  const char *table, const char *keyColumn, const QList<int> &ids)
{
    // Tested before the right, so an empty selection stays silent even for an operator who lacks
    // it.
    if (ids.isEmpty())
        return TActionOutcome::Nothing;
    if (!MayRunPageAction(ribbonItem, user, op))
        return TActionOutcome::Refused;
    QString error;
    // Table and column names cannot be bound as values, so they become part of the statement text
    // and must be the program's own constants.
    if (!RunStatement(
            dm,
            QStringLiteral("delete from %1 where %2 in (%3)").arg(QLatin1String(table), QLatin1String(keyColumn), SqlIdList(ids)),
            {}, &error)) {
        TellDatabaseFailure(op, error);
        return TActionOutcome::Failed;
    }
    return TActionOutcome::Done;
}

void TellChangeSaved(OperatorInterface &op, const QString &caption)
{
    op.Inform(caption.isEmpty() ? MsgBoxCaption : caption, ResourceText("Information18", "修改成功！"), InfoPicture::Information);
}

QString NotANumberText(const QString &text)
{
    return FormatText(ResourceText("NotANumber", "'%s' 不是有效的数字"), {text});
}

void TellNotANumber(OperatorInterface &op, const QString &text)
{
    op.Inform(MsgBoxCaption, NotANumberText(text), InfoPicture::Failure);
}

void TellDatabaseFailure(OperatorInterface &op, const QString &reason)
{
    op.Inform(MsgBoxCaption, FormatText(ResourceText("SaveDataError", "保存失败：%s"), {reason}), InfoPicture::Failure);
}

namespace {
void Bind(TQuery &query, const QString &sql, const QVariantMap &values)
{
    query.close();
    query.setSql(sql);
    for (auto it = values.begin(); it != values.end(); ++it)
        query.setParam(it.key(), it.value());
}
} // namespace

bool RunStatement(TDM &dm, const QString &sql, const QVariantMap &values, QString *error, int *rows)
{
    TQuery query(&dm);
    Bind(query, sql, values);
    const bool ok = query.execSql();
    if (!ok && error)
        *error = query.lastError();
    // A failed statement reports 0 rows, so the caller's variable is set either way.
    if (rows)
        *rows = ok ? query.rowsAffected() : 0;
    return ok;
}

bool OpenQuery(TQuery &query, const QString &sql, const QVariantMap &values, QString *error)
{
    Bind(query, sql, values);
    const bool ok = query.open();
    if (!ok && error)
        *error = query.lastError();
    return ok;
}

double NumberFromText(const QString &text, bool *ok)
{
    bool parsed = false;
    const double value = text.trimmed().toDouble(&parsed);
    *ok = parsed && std::isfinite(value);
    return *ok ? value : 0.0;
}

QString ShortestNumberText(double value)
{
    // Uses just enough digits to read back as the same double, so 0.1 stays "0.1".
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

QString TwoDecimalText(double value)
{
    // 1.5 is padded to eight characters, then trimmed to "1.50". The width is a minimum and cuts
    // nothing: 123456.789 gives "123456.79".
    return QString::asprintf("%8.2f", value).trimmed();
}

TSettingsTransaction::TSettingsTransaction(TDM &dm) : m_dm(dm)
{
}

TSettingsTransaction::~TSettingsTransaction()
{
    // Still open here means begin succeeded and commit was not reached, as on an early return
    // between them.
    if (m_open)
        m_dm.database().rollback();
}

bool TSettingsTransaction::begin()
{
    m_open = m_dm.database().transaction();
    return m_open;
}

bool TSettingsTransaction::commit(QString *error)
{
    // Without a successful begin there is nothing to commit; error is left untouched in this case.
    if (!m_open)
        return false;
    QSqlDatabase db = m_dm.database();
    const bool ok = db.commit();
    if (!ok) {
        // The reason is read before the rollback, which could replace the connection's last error.
        if (error)
            *error = db.lastError().text();
        db.rollback();
    }
    // Cleared after a failed commit too, since the rollback is already done and the destructor
    // must not repeat it.
    m_open = false;
    return ok;
}

TActionOutcome RunOnChosenTerminals(const QString &ribbonItem, int operation, OperatorInterface &op, const TLoginUser &user,
                                    const std::function<bool(int operation)> &selectAndRun)
{
    if (!MayRunPageAction(ribbonItem, user, op))
        return TActionOutcome::Refused;
    // Calling an empty std::function would throw, so this case ends before the call.
    if (!selectAndRun)
        return TActionOutcome::Nothing;
    return selectAndRun(operation) ? TActionOutcome::Done : TActionOutcome::Nothing;
}
