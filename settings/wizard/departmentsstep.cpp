#include "settings/wizard/departmentsstep.h"

#include "core/db/datamodule.h"
#include "settings/departments.h"
#include "core/login/pageaction.h"

#include <QHash>
#include <QSqlError>
#include <QSqlQuery>
#include <functional>

namespace {

// One statement with positional values; the first column of its first row when it returns one.
bool Exec(QSqlQuery &q, const QString &sql, const QVariantList &values, QString *error)
{
    if (!q.prepare(sql)) {
        *error = q.lastError().text();
        return false;
    }
    for (const QVariant &v : values)
        q.addBindValue(v);
    if (!q.exec()) {
        *error = q.lastError().text();
        return false;
    }
    return true;
}

} // namespace

TFrmBMset::TFrmBMset(TDM &dm, OperatorInterface &op, const TWizardContext &context) : m_dm(dm), m_op(op), m_context(context)
{
}

void TFrmBMset::inReturn()
{
    psr->canNext = true;
    m_editing = false;
    m_adding = false;
    QString company;
    QSqlQuery q(m_dm.database());
    if (q.exec(QStringLiteral("select Company from BasePara")) && q.next())
        company = q.value(0).toString();
    m_root = std::make_unique<TDeptNode>();
    m_root->name = company;
    m_selected = m_root.get();
}

void TFrmBMset::Select(const TDeptNode *node)
{
    m_selected = const_cast<TDeptNode *>(node);
}

QString TFrmBMset::BeginAdd()
{
    m_editing = true;
    m_adding = true;
    return QString();
}

QString TFrmBMset::BeginRename()
{
    m_editing = true;
    m_adding = false;
    return selectedName();
}

void TFrmBMset::Cancel()
{
    m_editing = false;
    m_adding = false;
}

std::vector<const TDeptNode *> TFrmBMset::PreOrder() const
{
    std::vector<const TDeptNode *> nodes;
    const std::function<void(const TDeptNode *)> walk = [&](const TDeptNode *node) {
        nodes.push_back(node);
        for (const auto &child : node->children)
            walk(child.get());
    };
    if (m_root)
        walk(m_root.get());
    return nodes;
}

bool TFrmBMset::DeptNameExists(const QString &name) const
{
    for (const TDeptNode *node : PreOrder())
        if (node->name == name)
            return true;
    return false;
}

const TDeptNode *TFrmBMset::Save(const QString &typedName)
{
    if (!m_editing || typedName.isEmpty() || !m_selected || typedName.size() > DeptNameLength)
        return nullptr;
    if (!m_adding && m_selected == m_root.get())
        return nullptr;
    if (DeptNameExists(typedName)) {
        m_op.Inform(m_context.WizardCaption, MessageSectionText("Msg225", "输入的部门名称与已有部门重复！"),
                    InfoPicture::Information);
        return nullptr;
    }
    TDeptNode *changed = m_selected;
    if (m_adding) {
        auto node = std::make_unique<TDeptNode>();
        node->name = typedName;
        node->parent = m_selected;
        changed = node.get();
        m_selected->children.push_back(std::move(node));
    } else {
        m_selected->name = typedName;
    }
    Cancel();
    return changed;
}

bool TFrmBMset::Delete()
{
    if (!m_selected || !m_selected->parent)
        return false;
    TDeptNode *parent = m_selected->parent;
    auto &siblings = parent->children;
    for (auto it = siblings.begin(); it != siblings.end(); ++it) {
        if (it->get() == m_selected) {
            siblings.erase(it);
            break;
        }
    }
    m_selected = parent;
    return true;
}

void TFrmBMset::outReturn()
{
    psr->canNext = true;
    QSqlDatabase db = m_dm.database();
    QString error;
    const auto fail = [&] {
        db.rollback();
        psr->canNext = false;
        psr->errStr = error;
    };
    if (!db.transaction()) {
        error = db.lastError().text();
        psr->canNext = false;
        psr->errStr = error;
        return;
    }
    QSqlQuery q(db);
    if (!Exec(q, QStringLiteral("delete from Dept where 1=1"), {}, &error))
        return fail();
    // The head company carries the name the database step stored; without it no department has a
    // place in the tree.
    QVariant company;
    if (!Exec(q, QStringLiteral("select Company from BasePara"), {}, &error))
        return fail();
    if (q.next())
        company = q.value(0);
    QHash<const TDeptNode *, int> ids;
    int headCompany = 0;
    if (company.isValid()) {
        for (const TDeptNode *node : PreOrder()) {
            const bool isRoot = node == m_root.get();
            const QVariant parent = isRoot ? QVariant(0) : QVariant(ids.value(node->parent));
            if (!Exec(q, QStringLiteral("insert into Dept(DeptName, SupDeptid) values(?, ?) returning Deptid"),
                      {isRoot ? company : QVariant(node->name), parent}, &error)
                || !q.next()) {
                if (error.isEmpty())
                    error = q.lastError().text();
                return fail();
            }
            ids.insert(node, q.value(0).toInt());
            if (isRoot)
                headCompany = q.value(0).toInt();
        }
    }
    // The operator the database was set up with (the first one), whatever id the database gave him.
    if (!Exec(q, QStringLiteral("select min(OPID) from OPInfo"), {}, &error))
        return fail();
    if (q.next() && !q.value(0).isNull()) {
        const int op = q.value(0).toInt();
        if (!Exec(q, QStringLiteral("delete from OpDept where OPid = ?"), {op}, &error)
            || !Exec(q, QStringLiteral("insert into OpDept(OPid, Deptid) select ?, Deptid from Dept"), {op}, &error))
            return fail();
    }
    // Employees imported under departments of an earlier pass would belong to none now.
    if (headCompany > 0
        && !Exec(q,
                 QStringLiteral("update Userinfo set Deptid = ? where Deptid is null or Deptid not in (select Deptid from Dept)"),
                 {headCompany}, &error))
        return fail();
    q.finish();
    if (!db.commit()) {
        error = db.lastError().text();
        return fail();
    }
}
