#pragma once
// The employee editor "增加/修改人员信息": the basic-data page with the value list of personal and
// custom fields, the fingerprint and face enrolment pages, the card and photo buttons, wired to
// TEmployeeEditor and the enrolment logic. What the enrolment leaves waits in the enrolled buffers
// and flags until the save stores it.
#include "core/ui/TCaptionDialog.h"
#include "management/enrolment/enrolmentdevices.h"
#include "management/enrolment/enrolmentview.h"
#include "management/personnel/employeeeditor.h"

#include <memory>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QRadioButton;
class QStackedWidget;
class QTabWidget;
class QTableWidget;
class QTimer;
class QToolButton;
class TDM;
class CardCommands;
class EnrolmentClock;
class FingerprintEnrolment;
class OperatorInterface;

class TFrmEditUser : public TCaptionDialog
{
    Q_OBJECT
public:
    // mode Add: a new employee in department deptId; Modify: the employee userId.
    TFrmEditUser(TDM &dm, OperatorInterface &op, TEmployeeEditor::Mode mode, const QString &userId, int deptId,
                 QWidget *parent = nullptr);

    ~TFrmEditUser() override;

    TEmployeeEditor &editor() { return m_editor; }
    // The devices and clock the enrolment uses; by default those the settings select, on the system
    // clock, made when an enrolment first needs them.
    void SetEnrolmentDevices(EnrolmentDevices devices, EnrolmentClock &clock);

    QLineEdit *L_bh, *L_rybh, *L_xm, *L_kh, *L_mm;
    QToolButton *img1; // the eye beside the password: its digits show while it is pressed
    QComboBox *U_Dept, *L_yhlx, *L_glyz, *L_bdfs, *L_gzzw, *L_xl, *L_zy, *L_mz, *L_zzmm;
    QCheckBox *CB1, *CB2, *CB3;
    QRadioButton *RB1, *RB2, *RB3;
    QDateEdit *L_ksrq, *L_jsrq;
    QCheckBox *C_ksrq, *C_jsrq;
    QTableWidget *V_CustomField;
    QLabel *Img_P;
    QPushButton *S_OK, *S_Exit;
    QTabWidget *PageControl1;
    // Basic page: card and photo buttons.
    QPushButton *btn2, *Btn3, *btn1, *SpeedButton1, *SpeedButton2, *SpeedButton3;
    // Fingerprint page.
    QRadioButton *rb4, *rb5;
    QComboBox *cbb1;
    QLabel *Label21, *L_Info, *Image2, *Image3;
    QCheckBox *CB_Finger1, *CB_Finger2;
    QPushButton *S_Enroll1, *S_Enroll2;
    QStackedWidget *pnlFinger; // pnl1 (pictures) or pnl2 (log)
    QPlainTextEdit *mmo1;
    QTimer *tmr1;
    // Face page.
    QComboBox *cbb2;
    QPushButton *S_EnrollFace, *btn_photo;
    QPlainTextEdit *Memo1;

    static constexpr int FingerPage = 1, FacePage = 2;

    // The page buttons as the operator presses them.
    void S_EnrollClick(int button); // 0 S_Enroll1, 1 S_Enroll2
    void Btn3Click();
    void btn1Click();
    void SpeedButton1Click();
    void SpeedButton2Click();
    void SpeedButton3Click();
    void S_EnrollFaceClick();
    void btn_photoClick();
    // One tick of the scanner poll.
    void tmr1Timer();

    // "保存": true when the employee was stored.
    bool S_OKClick();
    void S_ExitClick();

protected:
    void FormShow() override;
    void done(int result) override;

private:
    class PageView;
    // The three pages of the editor, declared; then the controls connected to what they do.
    QWidget *basicPage();
    QWidget *fingerPage();
    QWidget *facePage();
    void wire();
    void showRecord();
    void readRecord();
    void fillRemembered();
    void showPhoto();
    void pageChanged(int index);
    void fingerModeChanged();
    // False (after "Msg83", on the basic page) when there is no employee number to enrol for.
    bool haveNumber();
    EnrolmentDevices &devices();
    FingerprintEnrolment &fingers();
    CardCommands &cards();

    TDM &m_dm;
    OperatorInterface &m_op;
    TEmployeeEditor m_editor;
    EnrolmentDevices m_devices;
    EnrolmentClock *m_clock = nullptr;
    std::unique_ptr<PageView> m_fingerView, m_faceView;
    std::unique_ptr<FingerprintEnrolment> m_fingers;
    std::unique_ptr<CardCommands> m_cards;
};
