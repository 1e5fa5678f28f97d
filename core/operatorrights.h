#pragma once
#include "core/ribbonmodel.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVector>
#include <array>
#include <cstdint>

// Rights words 1 to 14 (index 0 unused).
using TRightsWords = std::array<std::int32_t, 15>;

// The logged-in operator. Filled by a successful login and kept until the next one replaces it.
// No password is kept: the password page checks the old one against the database.
struct TLoginUser
{
    int ID = 0;
    QString Name;                        // the login name as typed, in upper case
    TRightsWords Power{};                // rights words of his group; 0 without a group
    QString DeptS = QStringLiteral("0"); // "0" and ",<Deptid>" per department he may see
    bool LoggedIn = false;               // set by a successful login; a new login form clears it
};
extern TLoginUser LoginUser;

// The operator who always sees the operators button and every terminal.
inline const QString AdminOperatorName = QStringLiteral("ADMIN");

// One rights word: bit 0 grants the area, bit k (k >= 1) item k of the area.
struct TRightsArea
{
    int word;
    QString caption;   // the area check box C_Power<word>
    QStringList items; // item k is items[k - 1], check box C_Power<word>_<k>
};
// The areas that have check boxes, in page order (words 3, 11 and 12 have none and stay 0).
const QVector<TRightsArea> &RightsAreas();

// A word from its check boxes: 1 for the area, 2^k per ticked item. An area without any item
// grants nothing, so a word of exactly 1 is stored as 0.
std::int32_t RightsWordFromBoxes(bool areaTicked, std::uint32_t itemBits);
// The area counts only when bit 0 is set and the word is not 1.
bool RightsAreaGranted(std::int32_t word);
// Whether the operator holds item `bit` of rights word `word` (bit 0: the area itself). An item
// whose area is not granted is not held.
bool HasPower(int word, int bit, const TLoginUser &user = LoginUser);

// Whether the operator holds the right the ribbon declares for an item (core/ribbondeclaration.h),
// whether or not the ribbon offers its button. An item without a declared right is not held.
bool HasItemRight(const QString &item, const TLoginUser &user = LoginUser);

// Shows a bar from bit 0 of its rights word and those of its items whose declared right is a bit of
// the same word.
void ApplyBarRights(TRibbonModel &ribbon, const QString &bar, std::int32_t word);
// Applies the operator's fourteen words to the ribbon. Items the words do not govern keep their
// state.
void ApplyOperatorRights(TRibbonModel &ribbon, const TLoginUser &user = LoginUser);

// The ribbon while nobody is logged in (before the login, and after a start whose database did not
// open): nothing the rights govern. Without a database the database page stays reachable, the only way
// to mend the connection; itself it holds no data.
void ApplyNoOperatorRights(TRibbonModel &ribbon, bool databaseOpen);

// The check every command makes where it runs: the operator's rights reach the ribbon item (the
// item, its bar and its tab would be shown to him). Hiding a button is not enough on its own,
// since commands are also reached from menus, keys and the dashboard. An item the ribbon does not
// hold is not granted; commands the rights do not govern need no check.
bool OperatorMay(const QString &item, const TLoginUser &user = LoginUser);

// Which node of the department tree was clicked.
enum class TDeptNodeKind {
    FirstNode,     // the company root: every department of the operator
    Department,    // a node with a parent
    OtherTopLevel, // the departed-staff node
};
// SelectedIds for a clicked node: the operator's list for the first node; for a department its own
// id when it is ticked (else "0") followed by the ticked departments below it; "-1" otherwise.
QString DeptSelectionIds(TDeptNodeKind kind, int deptId, bool ticked, const QList<int> &tickedBelow,
                         const TLoginUser &user = LoginUser);
