/*
 * Each window holds its widgets as plain pointers and its working data in a logic object stored by
 * value, so that data lives as long as the window. An opener constructs the window and, for the
 * record, network and GPRS dialogs, fills it through a Prepare or Fill call before the user works
 * in it. Those three also declare a private Show and Take pair for the two directions between
 * widgets and logic, and click handlers are public so that they can be called directly.
 */
#pragma once
// The windows of the terminal record (TFrmNew), network (TFrmNetinfo), information (TFrmUnitInfo),
// machine-number (TfrmChSid), management-card (TfrmChCard) and GPRS (Tfrmgprs) dialogs.
#include "core/ui/TCaptionDialog.h"
#include "management/terminaldialogs/carddialogs.h"
#include "management/terminaldialogs/networkdialogs.h"
#include "management/terminaldialogs/terminalrecord.h"

#include <array>

// Forward declarations are enough for types used here through pointers and references; the logic
// classes are members by value, so their headers must be included in full.
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QToolButton;
class QTreeWidget;
class OperatorInterface;
struct TNewTerminalFromSearch;

class TFrmNew : public TCaptionDialog
{
    Q_OBJECT
public:
    TFrmNew(OperatorInterface &op, QWidget *parent = nullptr);

    TTerminalEditor logic;

    // These pointers have no initialiser, so none may be read before it has been assigned.
    QLineEdit *E_ID, *E_SID, *E_Name, *E_IP, *edt1, *edt2;
    QTreeWidget *E_group;
    QToolButton *groupPicker;
    QComboBox *E_ZT, *E_BS, *E_Type, *E_Com2, *cbb1;
    QGroupBox *GroupBox2, *GroupBox3, *grp6;
    QRadioButton *RB1, *RB2, *RB3, *RB4, *RB5;
    QPushButton *S_OK, *S_Exit;

    // Add mode with the next free number, or modify mode from a FingerClient row.
    void PrepareNew(int nextNumber);
    // Returns a bool where PrepareNew returns nothing, so a caller has an outcome to look at
    // before showing the window.
    bool PrepareModify(int clientNumber);
    // A new terminal as the search found it: its link mode, machine number, port and address.
    void FillFound(const TNewTerminalFromSearch &found);
    void S_OKClick();
    void RB2Click();

protected:
    bool FormKeyDown(QKeyEvent *event) override;
    void FormShow() override;

private:
    void ShowRecord();
    void TakeRecord();
};

class TFrmNetinfo : public TCaptionDialog
{
    Q_OBJECT
public:
    TFrmNetinfo(OperatorInterface &op, const QString &label, QWidget *parent = nullptr);

    TNetworkDialog logic;

    QCheckBox *CB1, *CB2, *CB3, *CB4, *CB5, *CB6, *CB7, *chk1, *chk2;
    QLineEdit *Edit1, *Edit2, *Edit3, *Edit4, *Edit5, *Edit7, *edt1, *edt2;
    QComboBox *CB6_Flag;
    QGroupBox *GroupBox2;
    QLineEdit *E_Name, *E_pwd;
    QPushButton *S_OK, *S_Exit;

    // The opener's fill from the terminal's network block and Wi-Fi settings.
    void Fill(const TNetConfig &config, const QString &wifiName, const QString &wifiPassword);
    void S_OKClick();
    void CB6_FlagChange(int index);

protected:
    bool FormKeyDown(QKeyEvent *event) override;
    // Qt calls this just for objects on which the window was installed as event filter; returning
    // true stops the event from reaching the watched object.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void ShowState();
    void TakeState();
};

class TFrmUnitInfo : public TCaptionDialog
{
    Q_OBJECT
public:
    TFrmUnitInfo(OperatorInterface &op, const QString &label, QWidget *parent = nullptr);

    TUnitInfoDialog logic;

    // The braces make all ten entries null until assigned; valid indexes are 0 to 9.
    std::array<QLineEdit *, 10> Edit{};
    QLabel *L_mtype, *Img_P;
    QPushButton *S_Get, *S_Exit;

    void S_GetClick();

protected:
    void FormShow() override;
};

class TfrmChSid : public TCaptionDialog
{
    Q_OBJECT
public:
    TfrmChSid(OperatorInterface &op, const QString &label, QWidget *parent = nullptr);

    TMachineNumberDialog logic;
    QLineEdit *edt1;
    QPushButton *btn2, *btn1;

    void btn2Click();
};

class TfrmChCard : public TCaptionDialog
{
    Q_OBJECT
public:
    TfrmChCard(OperatorInterface &op, const QString &label, QWidget *parent = nullptr);

    TAdminCardDialog logic;
    QLineEdit *edt1, *edt2;
    QPushButton *btn2, *btn3;

    void btn2Click();
};

class Tfrmgprs : public TCaptionDialog
{
    Q_OBJECT
public:
    Tfrmgprs(OperatorInterface &op, const QString &label, QWidget *parent = nullptr);

    TGprsDialog logic;
    QLineEdit *GPRSName, *EUserName, *EPassword;
    // Both arrays need their own braces to start as null pointers; each holds four boxes, indexes
    // 0 to 3.
    std::array<QSpinBox *, 4> SEsIP{}, SEIP{};
    QSpinBox *SEIPPort;
    QCheckBox *TBEnabled;
    QPushButton *BOK, *BCancel;

    // The opener's fill from the block the terminal reported.
    void Fill(const std::array<std::uint8_t, 128> &block);
    void BOKClick();

protected:
    bool FormKeyDown(QKeyEvent *event) override;

private:
    void ShowForm();
    void TakeForm();
};
