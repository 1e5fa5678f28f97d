/*
 * Loads the statistics items into the shared rules array at each entry, shows one of them in the
 * editors and writes it back before another is shown or the step is left. KQSaveset is the one
 * path that stores an item: T_xmClick tells its failure in a message box, while outReturn hands it
 * to the host through psr. csh must have set psr before inReturn or outReturn runs.
 */
#include "settings/wizard/rulesstep.h"

#include "attendance/store.h"
#include "core/db/datamodule.h"
#include "core/language.h"
#include "core/login/pageaction.h"

#include <QSqlError>

TAttendanceParameterEditors WizardParameterDefaults()
{
    TAttendanceParameterEditors editors;
    editors.weights = {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")};
    return editors;
}

TFrmKQset::TFrmKQset(TDM &dm, OperatorInterface &op, const TWizardContext &context, std::array<TRULE, StatItemCount> &rules)
    : m_dm(dm), m_op(op), m_context(context), m_rules(rules)
{
}

void TFrmKQset::inReturn()
{
    ++m_entries;
    for (int i = 0; i < StatItemCount; ++i)
        LoadStatItem(m_dm.database(), i, QString::fromLatin1(StatItemKeys[size_t(i)]), m_rules);
    KQViewset();
    psr->canNext = true;
}

bool TFrmKQset::KQSaveset(int Tset, QString *why)
{
    // An index outside the items, such as -1 for none shown, counts as stored so that the caller
    // can go on.
    if (Tset < 0 || Tset >= StatItemCount)
        return true;
    // Only the success flag matters here: a bad minimum unit stops before the rule in memory or
    // its row is touched.
    bool ok = false;
    NumberFromText(item.count, &ok);
    if (!ok) {
        if (why)
            *why = NotANumberText(item.count);
        return false;
    }
    const TRULE before = m_rules[size_t(Tset)];
    if (!SaveStatItem(m_dm.database(), Tset, item, m_rules)) {
        // The item in memory stays equal to its stored row.
        m_rules[size_t(Tset)] = before;
        if (why)
            *why = FormatText(ResourceText("SaveDataError", "保存失败：%s"), {m_dm.database().lastError().text()});
        return false;
    }
    return true;
}

void TFrmKQset::KQViewset()
{
    if (m_editedItem >= 0 && m_editedItem < StatItemCount)
        ShowStatItem(m_rules[size_t(m_editedItem)], item);
}

bool TFrmKQset::T_xmClick(int index)
{
    if (index < 0 || index >= StatItemCount)
        return false;
    QString why;
    if (!KQSaveset(m_editedItem, &why)) {
        m_op.Inform(m_context.WizardCaption, why, InfoPicture::Failure);
        return false;
    }
    // The index moves only after the old item is stored, because KQViewset overwrites the editors
    // that held it.
    m_editedItem = index;
    KQViewset();
    return true;
}

void TFrmKQset::outReturn()
{
    // Every Next decides afresh: a value corrected after a refusal must get past the step without
    // leaving it first.
    psr->canNext = true;
    psr->errStr.clear();
    QString why;
    if (!KQSaveset(m_editedItem, &why)) {
        psr->canNext = false;
        psr->errStr = why;
        return;
    }
    QString badNumber, error;
    switch (StoreAttendanceParameters(m_dm, parameters, false, &badNumber, &error)) {
    case TParameterStore::Stored: break;
    case TParameterStore::NotANumber:
        psr->canNext = false;
        psr->errStr = NotANumberText(badNumber);
        break;
    case TParameterStore::Failed:
        psr->canNext = false;
        psr->errStr = FormatText(ResourceText("SaveDataError", "保存失败：%s"), {error});
        break;
    }
}
