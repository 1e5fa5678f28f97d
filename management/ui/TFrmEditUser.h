#pragma once
// The employee editor "增加/修改人员信息": the basic-data page with the value list of personal and
// custom fields, wired to TEmployeeEditor. The fingerprint, face and card pages are the enrolment
// windows' part.
#include "core/ui/TCaptionDialog.h"
#include "management/personnel/employeeeditor.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QRadioButton;
class QTableWidget;
class TDM;
class OperatorInterface;

class TFrmEditUser : public TCaptionDialog
{
    Q_OBJECT
public:
    // mode Add: a new employee in department deptId; Modify: the employee userId.
    TFrmEditUser(TDM &dm, OperatorInterface &op, TEmployeeEditor::Mode mode, const QString &userId, int deptId,
                 QWidget *parent = nullptr);

    TEmployeeEditor &editor() { return m_editor; }

    QLineEdit *L_bh, *L_rybh, *L_xm, *L_kh, *L_mm;
    QComboBox *U_Dept, *L_yhlx, *L_glyz, *L_bdfs, *L_gzzw, *L_xl, *L_zy, *L_mz, *L_zzmm;
    QCheckBox *CB1, *CB2, *CB3;
    QRadioButton *RB1, *RB2, *RB3;
    QDateEdit *L_ksrq, *L_jsrq;
    QCheckBox *C_ksrq, *C_jsrq;
    QTableWidget *V_CustomField;
    QLabel *Img_P;
    QPushButton *S_OK, *S_Exit;

    // "保存": true when the employee was stored.
    bool S_OKClick();
    void S_ExitClick();

protected:
    void FormShow() override;

private:
    void showRecord();
    void readRecord();
    void fillRemembered();

    TDM &m_dm;
    TEmployeeEditor m_editor;
};
