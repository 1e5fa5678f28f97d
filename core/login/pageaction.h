#pragma once
// What every action of the settings pages shares: the operator's right, checked where the action runs
// (the button being hidden is not enough); the language texts of its messages; statements on the data
// module with bound values; and how the action ended.
#include "core/operatorinterface.h"

#include <QList>
#include <QString>
#include <QVariantMap>
#include <functional>

class TDM;
class TQuery;
struct TLoginUser;

// How an action of a settings page ended.
enum class TActionOutcome {
    Done,    // stored; a message was shown where the page shows one
    Nothing, // the input asks for nothing (an empty name, no row selected): nothing happened, no message
    Refused, // the operator lacks the right, or a rule of the page refused the input; he was told
    Failed,  // the database refused the change; nothing of it was kept
};

// The texts of the language file's sections "Resource" and "Message", with the built-in default.
QString ResourceText(const char *key, const char *defaultText);
QString MessageSectionText(const char *key, const char *defaultText);

// The check at the start of an action: true when the operator's rights reach the ribbon item of the
// page (S_AttPara, S_Dept, S_Status, S_LeaveClass, S_WorkCode, S_Holiday); otherwise tells him
// "没有操作权限！" (picture 2) and returns false.
bool MayRunPageAction(const QString &ribbonItem, const TLoginUser &user, OperatorInterface &op);

// A batch operation of the device layer (DeviceOperation) from a settings page, after the check of the
// page's right: selectAndRun is the shared device selection, which lists the operator's own terminals
// and runs the operation over those ticked there once he confirms (telling him when none is ticked).
// Nothing when he cancelled or no page offers the selection.
TActionOutcome RunOnChosenTerminals(const QString &ribbonItem, int operation, OperatorInterface &op, const TLoginUser &user,
                                    const std::function<bool(int operation)> &selectAndRun);

// "删除" of the rows selected in a page's grid (by their integer keys), all at once and without a
// question, after the check of the page's right. Nothing happens with no row selected.
TActionOutcome DeleteSelectedRows(TDM &dm, OperatorInterface &op, const TLoginUser &user, const QString &ribbonItem,
                                  const char *table, const char *keyColumn, const QList<int> &ids);

// "修改成功！" after a change of an existing row, picture 1; the caption MsgBoxCaption unless given.
void TellChangeSaved(OperatorInterface &op, const QString &caption = {});

// The framework's answer to a number field that holds no number: "'<text>' 不是有效的数字", picture 2.
QString NotANumberText(const QString &text);
void TellNotANumber(OperatorInterface &op, const QString &text);
// A change the database refused, with its reason, picture 2.
void TellDatabaseFailure(OperatorInterface &op, const QString &reason);

// One statement with named values on the module's connection; error (when given) says why it failed,
// rows (when given) receives the number of rows it changed.
bool RunStatement(TDM &dm, const QString &sql, const QVariantMap &values, QString *error = nullptr, int *rows = nullptr);
// A query opened with named values; false when it failed (error says why).
bool OpenQuery(TQuery &query, const QString &sql, const QVariantMap &values, QString *error = nullptr);

// A number field as the pages read it: the trimmed text as a decimal number with "." as the point.
// ok is false for an empty text, a lone point or anything else that is no number.
double NumberFromText(const QString &text, bool *ok);
// The shortest decimal text of a number ("0.5", "8", "1.25").
QString ShortestNumberText(double value);
// A number with two decimals, the way the "%8.2f" editors show it once trimmed ("1.50").
QString TwoDecimalText(double value);

// Several statements as one step: begin() opens a transaction on the module's connection, commit()
// ends it; a transaction still open at destruction is rolled back.
class TSettingsTransaction
{
public:
    explicit TSettingsTransaction(TDM &dm);
    ~TSettingsTransaction();
    TSettingsTransaction(const TSettingsTransaction &) = delete;
    TSettingsTransaction &operator=(const TSettingsTransaction &) = delete;

    bool begin();
    bool commit(QString *error = nullptr);

private:
    TDM &m_dm;
    bool m_open = false;
};
