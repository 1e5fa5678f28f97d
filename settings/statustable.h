#pragma once
// The attendance-state page's logic: the grid of states 0 to 7 edited in place (character and
// description; the number is fixed), the states in memory refreshed when the grid is left, and the
// state list sent to chosen terminals.
#include "attendance/rules.h"
#include "core/operatorrights.h"
#include "core/login/pageaction.h"

#include <QAbstractTableModel>
#include <QList>
#include <array>
#include <functional>
#include <vector>

class TDM;

// The states the page shows and terminals take: 0 to 7.
inline constexpr int ShownStates = 8;

class TStatusTableModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column { StatusIdColumn, StatusCharColumn, StatusTextColumn, ColumnCount };

    TStatusTableModel(TDM &dm, OperatorInterface &op, const TLoginUser &user = LoginUser,
                      std::array<TStatusText, 16> &states = StatusTexts, QObject *parent = nullptr);

    // Opening the page: the stored rows below 8 in state order.
    void Reload();
    // The grid loses the focus: rows 0 to 15 made sure of, and the states in memory read again, so the
    // rest of the program shows the edits at once.
    void Leave();

    // The longest text a column's editor takes (0: not editable).
    static int MaxLength(int column);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    // Stores an edited character or description in its Status row at once; false (nothing stored) when
    // the operator lacks the right, the text is too long or the database refuses it.
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

private:
    struct Row
    {
        int id;
        QString character, text;
    };
    TDM &m_dm;
    OperatorInterface &m_op;
    const TLoginUser &m_user;
    std::array<TStatusText, 16> &m_states;
    std::vector<Row> m_rows;
};

// "更新考勤状态到终端设备": selectAndRun is the device selection, where the operator ticks his terminals;
// on OK operation 35 runs over those ticked, with its question, progress window and log, or tells him
// "尚未选择考勤机！" when none is. A terminal takes the states from 0 up to the first whose description
// is empty or still its number. Nothing when he cancelled or there is no selection.
TActionOutcome SendStatusesToTerminals(OperatorInterface &op, const std::function<bool(int operation)> &selectAndRun,
                                       const TLoginUser &user = LoginUser);
