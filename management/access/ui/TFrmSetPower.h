#pragma once
// The rights dialog: every terminal, grouped by device group, ticked where the employee belongs and
// with his access group there; "更新权限" replaces the selected employees' rights by the ticks, "追加权限"
// adds them. Opened read-only it shows another employee's rights for the copy dialog.
#include "core/db/gridmodel.h"
#include "core/ui/TCaptionDialog.h"
#include "management/access/setpower.h"

class QProgressBar;
class TGridView;

// The rights grid: the terminal's tick and its access group are edited in place; every edit goes
// through TSetPower::EditCell, so the group id follows the group text.
class TPowerGridModel : public TGridModel
{
public:
    explicit TPowerGridModel(TSetPower &rights, QObject *parent = nullptr);
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

    int yesnoColumn = -1, groupColumn = -1;

private:
    TSetPower &m_rights;
};

class TFrmSetPower : public TCaptionDialog
{
public:
    // userId: the employee whose rights the grid shows first (the first selected one); selected: the
    // employees the buttons act on (empty for a read-only view).
    TFrmSetPower(OperatorInterface &op, const QString &userId, QList<TSelectedEmployee> selected, bool readOnly,
                 QWidget *parent = nullptr);

    TSetPower rights;
    TPowerGridModel model;
    TGridView *cxGridDBTableView1;
    QProgressBar *Gauge1;
    QPushButton *S_OK, *S_update, *S_Exit;

protected:
    void FormShow() override;

private:
    void run(bool replace);
    QString m_userId;
    QList<TSelectedEmployee> m_selected;
};
