/*
 * Declares five modal-style dialog classes whose state is split in two: the widgets show and edit
 * it, and a public `logic` member holds it and talks to the rest of the program. Each class has a
 * private or public Take method for moving what the user typed into `logic`, and one or more Show
 * methods for the opposite direction. Every class also overrides FormShow, the hook for the moment
 * it appears. The button handlers are public, so they can be called directly as well as from a
 * click.
 */
#pragma once
// The windows of the terminal-parameter, bell, message and status-switch dialogs: each wires its
// controls to the logic of management/terminaldialogs and copies the values to and fro.
#include "core/ui/TCaptionDialog.h"
#include "management/terminaldialogs/messagedialogs.h"
#include "management/terminaldialogs/parameterdialog.h"

#include <QHash>
#include <array>
#include <memory>

// Forward declarations are enough for the widgets, which appear here only as pointers; the logic
// classes are members by value, so their headers have to be included in full.
class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTableWidget;
class QTimeEdit;
class QTreeWidget;
class TGridModel;
class TGridView;
class OperatorInterface;

class TFrmSet : public TCaptionDialog
{
    Q_OBJECT
public:
    TFrmSet(OperatorInterface &op, const QString &label, QWidget *parent = nullptr);

    TParameterDialog logic;

    QLineEdit *E_pass, *E_Sleep, *E_vol, *E_Record, *E_Space, *E_wghead, *E_Locktime, *EdtMagnetic;
    QComboBox *E_language, *E_DTFormat, *E_TTFormat, *E_ver, *E_Workcode, *E_RealTime, *E_Ring, *E_Update, *E_Wiegand;
    QComboBox *cbb1, *cbb2, *cbb3, *cbb4, *cbb5, *cbb6;
    QGroupBox *grp1;
    QLineEdit *edt1, *edt2, *edt3;
    QPushButton *Button1, *Button2, *S_default, *S_OK, *S_Exit;

    // The terminal's values read and shown (the opener calls it before the modal show).
    void Prepare();
    void S_OKClick();
    void S_defaultClick();
    void Button1Click();
    void Button2Click();

protected:
    bool FormKeyDown(QKeyEvent *event) override;
    void FormShow() override;

private:
    void ShowValues();
    void TakeValues();
    void EditorChanged(QLineEdit *editor);
    void TranslateLists();
    QGroupBox *companyBox(QWidget *body);
    void wire();

    bool m_prepared = false;
};

class TFrmSetRing : public TCaptionDialog
{
    Q_OBJECT
public:
    TFrmSetRing(OperatorInterface &op, const QString &machineInfoPath, QWidget *parent = nullptr);

    TBellDialog logic;

    QTableWidget *ListView1;
    QLineEdit *T_Ringtime;
    // Index 0 is CB1 (Monday) and index 6 is CB7 (Sunday), so the control's number is the index
    // plus one. The empty braces start every pointer as null until it is assigned.
    std::array<QCheckBox *, 7> CB{}; // CB1 .. CB7 (Monday .. Sunday)
    QPushButton *S_Add, *S_Del, *S_OK, *S_Exit;

    void LoadRingTimes();
    void S_AddClick();
    void S_DelClick();
    void S_OKClick();
    void ListView1Click();

protected:
    void FormShow() override;

private:
    void ShowRows();
    void ShowEditors();
    void TakeEditors();
    QList<int> SelectedRows() const;
};

class TFrmMessage : public TCaptionDialog
{
    Q_OBJECT
public:
    TFrmMessage(OperatorInterface &op, const QString &label, QWidget *parent = nullptr);
    // Declared here and defined where TGridModel is a complete type. An implicit destructor would
    // be generated in each file that includes this header, where the unique_ptr cannot delete a
    // merely forward-declared class.
    ~TFrmMessage() override;

    TMessageDialog logic;

    QComboBox *E_Flag;
    QLineEdit *E_Userid, *E_Text;
    QDateEdit *S_Date, *E_Date;
    QPushButton *S_Add, *S_Read, *S_Delsel, *S_Delall;
    QProgressBar *PB_;
    TGridView *cxGrid1DBTableView1;

    void S_AddClick();
    void S_ReadClick();
    void S_DelselClick();
    void S_DelallClick();
    // The grid's rows selected, as their message slots.
    QList<int> SelectedMessageIds() const;

protected:
    bool FormKeyDown(QKeyEvent *event) override;
    void FormShow() override;

    void ShowList();

private:
    void TakeInput();

    // Owned by this pointer alone: a Qt parent that deleted the model first would lead to a second
    // delete. As a member it is destroyed before the base class deletes the child widgets.
    std::unique_ptr<TGridModel> m_model;
};

class TFrmSetStatus : public TCaptionDialog
{
    Q_OBJECT
public:
    TFrmSetStatus(OperatorInterface &op, const QString &label, QWidget *parent = nullptr);

    TStatusSwitchDialog logic;

    QComboBox *C_sn, *C_Status;
    std::array<QTimeEdit *, 14> DateTimePicker{};
    QPushButton *S_Get, *S_Set, *S_Exit;

    void S_GetClick();
    void S_SetClick();
    void ShowValues();
    void TakeValues();

protected:
    void FormShow() override;
};

class TFrmSetStatus2 : public TCaptionDialog
{
    Q_OBJECT
public:
    TFrmSetStatus2(OperatorInterface &op, const QString &label, QWidget *parent = nullptr);

    TWeekStatusSwitchDialog logic;

    QComboBox *C_sn;
    std::array<QComboBox *, 8> C_Status{};
    std::array<QTimeEdit *, 16> DateTimePicker{};
    QPushButton *S_Get, *S_Set, *S_Exit;

    void S_GetClick();
    void S_SetClick();
    void ShowValues();
    void TakeValues();

protected:
    void FormShow() override;
};
