/*
 * Connects the ribbon's USB-disk items to TUDiskMenu. A submenu action looks up its command in
 * ribbonHandlers, so it takes the same path as the ribbon button: rights check, menu command,
 * outcome kept in m_last, combo filled again. The drive choice lives in the menu object: the combo
 * reports the operator's changes to it through selectDrive, and ShowDrives copies the list and
 * choice back.
 */
#include "management/udisk/ui/udiskbar.h"

#include "core/db/datamodule.h"
#include "core/language.h"
#include "core/operatorrights.h"

#include <QAction>
#include <QComboBox>
#include <QMenu>
#include <QToolButton>

namespace {

const struct
{
    // The name serves as object name and, with ".Caption", as translation key. The command must be
    // a key of ribbonHandlers: a lookup that fails gives an empty function, and calling that
    // throws.
    const char *name, *caption, *command;
} SubmenuItems[] = {
    {"U2_Record", "Read Records from USB Drive", "U_Record"},
    {"U2_Restore", "Restore User from USB Drive", "U_Restore"},
    {"U2_backup", "Backup User to USB Drive", "U_Backup"},
};

QString MainText(const QString &key, const QString &defaultText)
{
    return TranslateText(QStringLiteral("FrmMain"), key, defaultText);
}

} // namespace

// m_menu keeps a reference to the object m_drives owns, so m_drives must stay declared before
// m_menu: it is then built first and destroyed last.
TUDiskBar::TUDiskBar(OperatorInterface &op, std::unique_ptr<RemovableDrives> drives,
                     std::function<QWidget *(const QString &)> ribbonItem, QObject *parent)
    : QObject(parent), m_op(op), m_drives(std::move(drives)), m_menu(op, *m_drives), m_ribbonItem(std::move(ribbonItem))
{
    // The menu has no parent, and setMenu on a button does not take ownership, so the destructor
    // deletes it.
    m_submenu = new QMenu;
    m_submenu->setObjectName(QStringLiteral("U_excuteMenu"));
    for (const auto &item : SubmenuItems) {
        const QString name = QString::fromLatin1(item.name);
        QAction *action = m_submenu->addAction(MainText(name + QStringLiteral(".Caption"), QString::fromLatin1(item.caption)));
        action->setObjectName(name);
        const QString command = QString::fromLatin1(item.command);
        connect(action, &QAction::triggered, this, [this, command] { ribbonHandlers().value(command)(); });
    }
    if (auto *button = qobject_cast<QToolButton *>(m_ribbonItem ? m_ribbonItem(QStringLiteral("U_excute")) : nullptr)) {
        button->setMenu(m_submenu);
        button->setPopupMode(QToolButton::InstantPopup);
    }
    if (QComboBox *combo = Combo())
        connect(combo, &QComboBox::currentIndexChanged, this, [this](int index) { m_menu.selectDrive(index); });
}

TUDiskBar::~TUDiskBar()
{
    delete m_submenu;
}

QComboBox *TUDiskBar::Combo() const
{
    return qobject_cast<QComboBox *>(m_ribbonItem ? m_ribbonItem(QStringLiteral("C_U")) : nullptr);
}

QHash<QString, std::function<void()>> TUDiskBar::ribbonHandlers()
{
    // The refresh runs without a rights check; the other three handlers ask Allowed first.
    return {{QStringLiteral("U_Refresh"), [this] { U_RefreshClick(); }},
            {QStringLiteral("U_Record"), [this] { U_RecordClick(); }},
            {QStringLiteral("U_Restore"), [this] { U_RestoreClick(); }},
            {QStringLiteral("U_Backup"), [this] { U_BackupClick(); }}};
}

bool TUDiskBar::Allowed(const QString &item)
{
    if (OperatorMay(item))
        return true;
    m_op.Inform(MsgBoxCaption,
                TranslateText(QStringLiteral("Resource"), QStringLiteral("Information14"), QString::fromUtf8("没有操作权限！")));
    return false;
}

void TUDiskBar::ShowDrives()
{
    QComboBox *combo = Combo();
    if (!combo)
        return;
    // Without the blocker, refilling would signal index changes back into selectDrive. With three
    // drives and index 2 chosen, the first added item would make 0 current and overwrite the
    // choice before it is read below.
    const QSignalBlocker quiet(combo);
    combo->clear();
    combo->addItems(m_menu.driveItems());
    combo->setCurrentIndex(m_menu.selectedDrive());
}

void TUDiskBar::U_RefreshClick()
{
    m_menu.U_Refresh();
    ShowDrives();
}

void TUDiskBar::U_RecordClick()
{
    if (!Allowed(QStringLiteral("U_Record")))
        return;
    // An operator without the right returns above and leaves m_last as it was; a cancelled command
    // does replace it, with ran false.
    m_last = m_menu.U_RecordClick();
    ShowDrives(); // a command without a chosen drive looks for one first
}

void TUDiskBar::U_RestoreClick()
{
    if (!Allowed(QStringLiteral("U_Restore")))
        return;
    m_last = m_menu.U_RestoreClick();
    ShowDrives();
    if (!m_last.employeesChanged)
        return;
    // Views that are closed stay closed. The open ones are read again before the signal goes out,
    // so its receivers find the new rows.
    for (TQuery *q : {&DM->QryFingerView, &DM->QrySearchUser, &DM->QryUser})
        if (q->isOpen())
            q->refresh();
    emit employeesChanged();
}

void TUDiskBar::U_BackupClick()
{
    if (!Allowed(QStringLiteral("U_Backup")))
        return;
    m_last = m_menu.U_BackupClick();
    ShowDrives();
}

void TUDiskBar::retranslate()
{
    // The caption now shown is passed as the default text, and the object name set in the
    // constructor gives the key.
    for (QAction *action : m_submenu->actions())
        action->setText(MainText(action->objectName() + QStringLiteral(".Caption"), action->text()));
}
