/*
 * Edits one employee on three pages: basic data, fingerprints and face. m_editor holds the record;
 * showRecord copies it into the controls and readRecord copies them back, which has to happen
 * before the record is saved or written to a card. The enrolment helpers are made on first use and
 * report through PageView, which draws on the form's own controls. A timer polls the USB scanner
 * while the fingerprint page is in front. Leaving the dialog goes through done(), which stops the
 * timer, ends a running enrolment and drops the face template.
 */
#include "management/ui/TFrmEditUser.h"
#include "core/ui/namedcontrols.h"
#include "core/ui/treehelpers.h"
#include "core/ui/treefillers.h"

#include "core/db/datamodule.h"
#include "core/db/query.h"
#include "core/language.h"
#include "core/ui/formlayout.h"
#include "core/ui/formtranslation.h"
#include "management/enrolment/cardcommands.h"
#include "management/enrolment/enrolmentclock.h"
#include "management/enrolment/faceenrolment.h"
#include "management/enrolment/fingerenrolment.h"
#include "management/enrolment/ui/photodialogs.h"
#include "management/personnel/personneltexts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QTreeWidget>
#include <functional>
#include <QDateEdit>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// An open eye, drawn: the icon theme has none but its symbolic one.
QIcon EyePicture()
{
    QPixmap picture(20, 20);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(60, 60, 60), 1.6));
    QPainterPath lids;
    // Two mirrored curves share their end points. Their control points lie 9 above and below the
    // middle line y = 10, and a quadratic curve gets half that far, so the eye spans y = 5.5 to
    // 14.5.
    lids.moveTo(1.5, 10);
    lids.quadTo(10, 1, 18.5, 10);
    lids.quadTo(10, 19, 1.5, 10);
    painter.drawPath(lids);
    painter.setBrush(QColor(60, 60, 60));
    painter.drawEllipse(QPointF(10, 10), 3.2, 3.2);
    return QIcon(picture);
}

// The digit pattern also accepts an empty text, so whether a number is needed is a separate
// question, asked for example by haveNumber(). The editor owns its validator.
QLineEdit *Edit(const char *name, int maxLength, bool digitsOnly)
{
    auto *edit = Named(new QLineEdit, name);
    edit->setMaxLength(maxLength);
    if (digitsOnly)
        edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));
    return edit;
}

// An editable box can show a text that is not among its items. showRecord relies on this, since
// setCurrentText on a fixed list ignores an unknown text.
QComboBox *Combo(const char *name, const QStringList &items, bool editable = false)
{
    auto *box = Named(new QComboBox, name);
    box->addItems(items);
    box->setEditable(editable);
    return box;
}

// Seventeen items, 0 to 16, so that an item's index equals its group number; showRecord and
// readRecord use adminGroup directly as the index.
QStringList AdminGroupNumbers()
{
    QStringList groups;
    for (int i = 0; i <= 16; ++i)
        groups << QString::number(i);
    return groups;
}

// A text in another form, an empty one included, gives an invalid date rather than an error.
QDate DateOf(const QString &text)
{
    return QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
}

// A label, button, check box or radio button with its caption (UTF-8).
template <class T> T *Captioned(const char *name, const char *caption)
{
    return Named(new T(QString::fromUtf8(caption)), name);
}

QDateEdit *DateEditor(const char *name)
{
    auto *date = Named(new QDateEdit, name);
    date->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    date->setCalendarPopup(true);
    return date;
}

QLabel *Picture(const char *name, int width, int height)
{
    auto *picture = Named(new QLabel, name);
    // Pictures are scaled to the label's size, so the label must not grow or shrink with what it
    // shows.
    picture->setFixedSize(width, height);
    picture->setFrameShape(QFrame::Box);
    picture->setAlignment(Qt::AlignCenter);
    return picture;
}

QPlainTextEdit *Log(const char *name)
{
    auto *log = Named(new QPlainTextEdit, name);
    log->setReadOnly(true);
    return log;
}

// The eye beside the password; it shows only to an operator who may see the digits.
QToolButton *EyeButton()
{
    auto *eye = Named(new QToolButton, "img1");
    eye->setIcon(EyePicture());
    eye->setAutoRaise(true);
    // Without focus of its own, the button leaves the caret in the password editor while it is
    // pressed.
    eye->setFocusPolicy(Qt::NoFocus);
    eye->hide();
    return eye;
}

// A widget laid out by the given layout.
template <class T = QWidget> T *Laid(T *widget, const char *name, QLayout *layout)
{
    Named(widget, name)->setLayout(layout);
    return widget;
}

// The department tree in the drop-down: each department indented under its parent, in tree order.
void FillDepartments(QComboBox *box)
{
    // A tree that is never shown, filled only to get the departments in their order. If it cannot
    // be filled, the box stays as it was.
    QTreeWidget departments;
    if (!FillDeptTree(&departments))
        return;
    // A std::function, because the lambda calls itself and needs a name with a known type to do
    // so.
    const std::function<void(const QTreeWidgetItem *, int)> add = [&](const QTreeWidgetItem *node, int depth) {
        // Only a node with a positive NodeImage becomes an item, and that number is the item data
        // which showRecord looks up as department id. A skipped node still has its children
        // visited one level deeper. At depth 2 the name gets six blanks in front.
        if (NodeImage(node) > 0)
            box->addItem(QString(depth * 3, QLatin1Char(' ')) + node->text(0), NodeImage(node));
        for (int i = 0; i < node->childCount(); ++i)
            add(node->child(i), depth + 1);
    };
    for (int i = 0; i < departments.topLevelItemCount(); ++i)
        add(departments.topLevelItem(i), 0);
}

void Colour(QLabel *label, InfoColour colour)
{
    label->setStyleSheet(colour == InfoColour::Red ? QStringLiteral("color: red") : QStringLiteral("color: blue"));
}

} // namespace

// What the enrolment logic shows lands on the fingerprint page; the log line goes to the page the
// view belongs to (mmo1 or Memo1).
class TFrmEditUser::PageView : public EnrolmentPageView
{
public:
    // Both views share the form's labels, pictures and buttons and differ only in their log, so
    // the log widget must exist before its view is made.
    PageView(TFrmEditUser &form, QPlainTextEdit *log) : m_form(form), m_log(log) {}

    void ShowStatus(const QString &text, InfoColour colour) override
    {
        m_form.Label21->setText(text);
        Colour(m_form.Label21, colour);
    }
    void ShowInstruction(const QString &text, InfoColour colour) override
    {
        m_form.L_Info->setText(text);
        Colour(m_form.L_Info, colour);
    }
    void AppendLog(const QString &line) override { m_log->appendPlainText(line); }
    void ClearLog() override { m_log->clear(); }
    void ShowPress(int press, const QImage &image) override
    {
        // Press 0 goes to Image2, any other number to Image3. A null image wipes the picture.
        QLabel *picture = press == 0 ? m_form.Image2 : m_form.Image3;
        if (image.isNull())
            picture->clear();
        else
            picture->setPixmap(QPixmap::fromImage(image).scaled(picture->size(), Qt::KeepAspectRatio));
    }
    void SetFingerTicked(int finger, bool ticked) override
    {
        (finger == 0 ? m_form.CB_Finger1 : m_form.CB_Finger2)->setChecked(ticked);
    }
    void SetEnrolling(bool running) override
    {
        // The pages and the save stay shut while an enrolment waits, so nothing starts it twice.
        m_form.PageControl1->setEnabled(!running);
        m_form.S_OK->setEnabled(!running);
    }

private:
    TFrmEditUser &m_form;
    QPlainTextEdit *m_log;
};

// The order of the steps matters: the pages create the controls, the department box gets its
// items, the signals are connected, and only then is a record started and shown.
TFrmEditUser::TFrmEditUser(TDM &dm, OperatorInterface &op, TEmployeeEditor::Mode mode, const QString &userId, int deptId,
                           QWidget *parent)
    : TCaptionDialog(QStringLiteral("FrmEditUser"), QString::fromUtf8("增加/修改人员信息"), QSize(800, 600), true, parent),
      m_dm(dm), m_op(op), m_editor(dm, op)
{
    PageControl1 = Named(new QTabWidget, "PageControl1");
    PageControl1->addTab(basicPage(), QString::fromUtf8("基本资料"));
    PageControl1->addTab(fingerPage(), QString::fromUtf8("指纹登记"));
    PageControl1->addTab(facePage(), QString::fromUtf8("人脸登记"));
    // No enrolment source is known yet. The finger buttons open when a scanner answers or a
    // terminal is listed, the face button when its page finds a terminal.
    for (QPushButton *b : {S_Enroll1, S_Enroll2, S_EnrollFace})
        b->setEnabled(false);

    // The work area below the caption bar: the pages, the notes and the buttons.
    auto *cardNote = Captioned<QLabel>("Label_card", "Please select a device before writing card.");
    cardNote->setWordWrap(true);
    auto *content = Named(new QWidget(this), "Panel_work");
    // Inside the 800 by 600 form this leaves one pixel free at the left, right and bottom (1 + 798
    // = 799, 31 + 568 = 599) and 31 at the top.
    content->setGeometry(1, 31, 798, 568);
    VBox({{PageControl1, 1},
          HBox({Captioned<QLabel>("Label_note", "备注：红色为必填项！"),
                {cardNote, 1},
                btn2 = Captioned<QPushButton>("btn2", "指纹登记"),
                Btn3 = Captioned<QPushButton>("Btn3", "Card"),
                btn1 = Captioned<QPushButton>("btn1", "Write Card"),
                S_OK = Captioned<QPushButton>("S_OK", "保存(&S)"),
                S_Exit = Captioned<QPushButton>("S_Exit", "退出(&C)")})},
         content)
        ->setContentsMargins(10, 6, 10, 10);
    // Carriers of values the value list does not show.
    L_gzzw = Combo("L_gzzw", {}, true);
    L_xl = Combo("L_xl", {}, true);
    L_zy = Combo("L_zy", {}, true);
    L_mz = Combo("L_mz", {}, true);
    L_zzmm = Combo("L_zzmm", {}, true);
    for (QComboBox *hidden : {L_xl, L_zy, L_mz, L_zzmm, L_gzzw}) {
        // Under content they are freed with the form. Without a parent they would be windows of
        // their own that nothing deletes.
        hidden->setParent(content);
        hidden->hide();
    }
    // Made only now because mmo1 and Memo1 come from the page builders above.
    m_fingerView = std::make_unique<PageView>(*this, mmo1);
    m_faceView = std::make_unique<PageView>(*this, Memo1);
    FillDepartments(U_Dept);
    wire();

    // An employee that cannot be read is added afresh.
    if (mode != TEmployeeEditor::Mode::Modify || !m_editor.StartModify(userId))
        m_editor.StartAdd(deptId > 0 ? deptId : U_Dept->itemData(0).toInt());
    fillRemembered();
    showRecord();
}

// The basic page: the employee's data on the left, the photo and the value list on the right.
QWidget *TFrmEditUser::basicPage()
{
    L_bh = Edit("L_bh", EmployeeIdLength, true);
    L_rybh = Edit("L_rybh", EmployeeCodeLength, false);
    L_xm = Edit("L_xm", EmployeeNameLength, false);
    L_kh = Edit("L_kh", CardNumberLength, true);
    L_mm = Edit("L_mm", PasswordLength, true);
    L_mm->setEchoMode(QLineEdit::Password);
    img1 = EyeButton();
    U_Dept = Named(new QComboBox, "U_Dept");
    // The index stands for the type: readRecord turns 1 into mgFlag 3 and anything else into
    // mgFlag 1.
    L_yhlx = Combo("L_yhlx", {QString::fromUtf8("普通用户"), QString::fromUtf8("管理员")});
    L_glyz = Combo("L_glyz", AdminGroupNumbers());
    // The item's index is stored as userFlag, so a changed order here would give saved employees
    // another comparison mode.
    L_bdfs = Combo("L_bdfs", {QString::fromUtf8("独立"), QString::fromUtf8("卡+指纹"), QString::fromUtf8("密码+指纹"),
                              QString::fromUtf8("卡+密码")});
    auto *form = new QFormLayout;
    AddRows(form, {{"Label_bh", "考勤号:", L_bh},
                   {"Label_rybh", "编号:", L_rybh},
                   {"Label_xm", "姓名:", L_xm},
                   {"Label_kh", "卡号:", L_kh},
                   {"Label_mm", "密码:", HBox({{L_mm, 1}, img1})},
                   {"Label_dept", "部门:", U_Dept},
                   {"Label_yhlx", "用户类型:", L_yhlx},
                   {"Label_glyz", "管理组号:", L_glyz},
                   {"Label_bdfs", "比对方式:", L_bdfs}});
    form->addRow(HBox({CB1 = Captioned<QCheckBox>("CB1", "计算考勤"), CB2 = Captioned<QCheckBox>("CB2", "计算加班"),
                       CB3 = Captioned<QCheckBox>("CB3", "节假日休息")}));
    // The three buttons have this group box as their parent, which makes them exclude one another
    // without touching other radio buttons.
    form->addRow(Laid(new QGroupBox(QString::fromUtf8("新增人员默认排班方式")), "GroupBox_shift",
                      HBox({RB1 = Captioned<QRadioButton>("RB1", "不排班"), RB2 = Captioned<QRadioButton>("RB2", "正常排班"),
                            RB3 = Captioned<QRadioButton>("RB3", "智能排班")})));
    form->addRow(Laid(new QGroupBox(QString::fromUtf8("门禁有效期")), "GroupBox_access",
                      HBox({C_ksrq = Captioned<QCheckBox>("C_ksrq", "开始日期"), L_ksrq = DateEditor("L_ksrq"),
                            C_jsrq = Captioned<QCheckBox>("C_jsrq", "结束日期"), L_jsrq = DateEditor("L_jsrq")})));
    Img_P = Picture("Img_P", 120, 150);
    // Two columns, caption and value. The rows come with each record, in showRecord.
    V_CustomField = Named(new QTableWidget(0, 2), "V_CustomField");
    V_CustomField->horizontalHeader()->setStretchLastSection(true);
    V_CustomField->verticalHeader()->hide();
    return Laid(new QWidget, "TabSheet1",
                HBox({{form, 3},
                      {VBox({{Img_P, 0, Qt::AlignHCenter},
                             HBox({SpeedButton1 = Captioned<QPushButton>("SpeedButton1", "照片"),
                                   SpeedButton2 = Captioned<QPushButton>("SpeedButton2", "拍照"),
                                   SpeedButton3 = Captioned<QPushButton>("SpeedButton3", "清除")}),
                             {V_CustomField, 1}}),
                       2}}));
}

// The fingerprint page: the mode, the two fingers, the presses or the network log.
QWidget *TFrmEditUser::fingerPage()
{
    rb4 = Captioned<QRadioButton>("rb4", "USB");
    // Set before wire() connects the toggle, so fingerModeChanged does not run while the page is
    // still being built.
    rb4->setChecked(true);
    cbb1 = Named(new QComboBox, "cbb1");
    cbb1->setEnabled(false);
    CB_Finger1 = Captioned<QCheckBox>("CB_Finger1", "第一枚指纹");
    CB_Finger2 = Captioned<QCheckBox>("CB_Finger2", "第二枚指纹");
    for (QCheckBox *box : {CB_Finger1, CB_Finger2})
        box->setAttribute(Qt::WA_TransparentForMouseEvents); // a display, not a choice
    pnlFinger = Named(new QStackedWidget, "pnlFinger");
    // This is page 0 of the stack, the two presses; the log becomes page 1. fingerModeChanged
    // switches by these numbers, so the order must stay.
    pnlFinger->addWidget(
        Laid(new QWidget, "pnl1",
             HBox({Image2 = Picture("Image2", 200, 220), Image3 = Picture("Image3", 200, 220), TBoxItem::Stretch()})));
    pnlFinger->addWidget(mmo1 = Log("mmo1"));
    tmr1 = new QTimer(this);
    // Sets the period of two seconds only; pageChanged and fingerModeChanged start the timer.
    tmr1->setInterval(2000);
    // rb4 and rb5 get the same parent and so exclude each other, which is why wire() needs to
    // listen to rb4 alone.
    return Laid(new QWidget, "TabSheet3",
                VBox({HBox({rb4, rb5 = Captioned<QRadioButton>("rb5", "Network"), {cbb1, 1}}),
                      Label21 = Named(new QLabel, "Label21"),
                      L_Info = Captioned<QLabel>("L_Info", "指纹仪连接提示"),
                      HBox({CB_Finger1, S_Enroll1 = Captioned<QPushButton>("S_Enroll1", "登记"), TBoxItem::Space(20), CB_Finger2,
                            S_Enroll2 = Captioned<QPushButton>("S_Enroll2", "登记"), TBoxItem::Stretch()}),
                      {pnlFinger, 1}}));
}

// The face page: online enrolment on a face terminal, or a template made from a photo.
QWidget *TFrmEditUser::facePage()
{
    return Laid(new QWidget, "TabSheet4",
                VBox({HBox({Captioned<QLabel>("Label25", "Mirusuxo 2"),
                            {cbb2 = Named(new QComboBox, "cbb2"), 1},
                            S_EnrollFace = Captioned<QPushButton>("S_EnrollFace", "登记")}),
                      HBox({Captioned<QLabel>("lbl20", "照片登记"), btn_photo = Captioned<QPushButton>("btn_photo", "上传照片"),
                            TBoxItem::Stretch()}),
                      Captioned<QLabel>("lbl21", "照片要求：\n1.jpg格式；\n2.图片大小<500 kb；\n3.140像素<图片尺寸<1000像素."),
                      {Memo1 = Log("Memo1"), 1}}));
}

void TFrmEditUser::wire()
{
    // textEdited fires for typing but not for setText, so the code follows the number as it is
    // typed, while showing a record leaves its stored code alone.
    connect(L_bh, &QLineEdit::textEdited, L_rybh, &QLineEdit::setText);
    // A refused number brings the focus back. When modifying, the number is fixed and is not
    // checked.
    connect(L_bh, &QLineEdit::editingFinished, this, [this] {
        if (m_editor.mode() == TEmployeeEditor::Mode::Add && !m_editor.IdLeft(L_bh->text()))
            L_bh->setFocus();
    });
    // CardLeft gets only the card text, so the number now on screen is put into the record first;
    // otherwise the check would see the employee number from the last read. The code check below
    // does the same.
    connect(L_kh, &QLineEdit::editingFinished, this, [this] {
        m_editor.record().userId = L_bh->text().trimmed();
        if (!m_editor.CardLeft(L_kh->text()))
            L_kh->setFocus();
    });
    connect(L_rybh, &QLineEdit::editingFinished, this, [this] {
        m_editor.record().userId = L_bh->text().trimmed();
        if (!m_editor.CodeLeft(L_rybh->text()))
            L_rybh->setFocus();
    });
    // Only an administrator, index 1, has a group. Going back to an ordinary user sets the group
    // to 0, and readRecord then stores that 0.
    connect(L_yhlx, &QComboBox::currentIndexChanged, this, [this](int index) {
        L_glyz->setEnabled(index == 1);
        if (index != 1)
            L_glyz->setCurrentIndex(0);
    });
    // The digits show only while the eye is held down, and only to an operator who may see them.
    connect(img1, &QToolButton::pressed, this, [this] {
        if (m_editor.MayShowPassword())
            L_mm->setEchoMode(QLineEdit::Normal);
    });
    connect(img1, &QToolButton::released, this, [this] { L_mm->setEchoMode(QLineEdit::Password); });
    connect(PageControl1, &QTabWidget::currentChanged, this, [this](int index) { pageChanged(index); });
    connect(rb4, &QRadioButton::toggled, this, [this] { fingerModeChanged(); });
    connect(tmr1, &QTimer::timeout, this, [this] { tmr1Timer(); });
    // std::function gives handlers of different shape one type: S_OKClick returns a bool, and
    // S_EnrollClick needs the finger's number.
    const std::pair<QPushButton *, std::function<void()>> clicks[] = {
        {S_OK, [this] { S_OKClick(); }},
        {btn2, [this] { PageControl1->setCurrentIndex(FingerPage); }},
        {S_Enroll1, [this] { S_EnrollClick(0); }},
        {S_Enroll2, [this] { S_EnrollClick(1); }},
        {Btn3, [this] { Btn3Click(); }},
        {btn1, [this] { btn1Click(); }},
        {SpeedButton1, [this] { SpeedButton1Click(); }},
        {SpeedButton2, [this] { SpeedButton2Click(); }},
        {SpeedButton3, [this] { SpeedButton3Click(); }},
        {S_EnrollFace, [this] { S_EnrollFaceClick(); }},
        {btn_photo, [this] { btn_photoClick(); }},
        {S_Exit, [this] { S_ExitClick(); }},
    };
    // connect keeps its own copy of each function, so the local table may go when this method
    // returns.
    for (const auto &[button, click] : clicks)
        connect(button, &QPushButton::clicked, this, click);
}

void TFrmEditUser::FormShow()
{
    // A face template left from an earlier opening of the editor belongs to nobody here.
    DiscardPhotoFaceTemplate();
    // Decided at each showing. The press handler asks again, so a visible button alone does not
    // reveal the digits.
    img1->setVisible(m_editor.MayShowPassword());
    L_mm->setEchoMode(QLineEdit::Password);
    TCaptionDialog::FormShow();
    V_CustomField->setHorizontalHeaderLabels(
        {EditorText("C_CustomField.row1", "字段名称"), EditorText("C_CustomField.row2", "字段值")});
}

// Clearing an editable box also wipes its text, so showRecord() has to run after this and put the
// record's values back.
void TFrmEditUser::fillRemembered()
{
    const std::pair<QComboBox *, TRememberedField> boxes[] = {{L_gzzw, TRememberedField::Duty},
                                                              {L_xl, TRememberedField::Educated},
                                                              {L_zy, TRememberedField::Specialty},
                                                              {L_mz, TRememberedField::Nation},
                                                              {L_zzmm, TRememberedField::Polity}};
    for (const auto &[box, field] : boxes) {
        box->clear();
        box->addItems(m_editor.RememberedValues(field));
    }
}

// Serves both a new and an existing employee; the mode decides which controls are open and where
// the focus starts.
void TFrmEditUser::showRecord()
{
    const TEmployeeRecord &r = m_editor.record();
    const bool adding = m_editor.mode() == TEmployeeEditor::Mode::Add;
    L_bh->setText(r.userId);
    L_bh->setEnabled(adding);
    L_rybh->setText(r.userCode);
    L_xm->setText(r.name);
    L_kh->setText(r.cardnum);
    L_mm->setText(r.pwd);
    // findData gives -1 for a department that is not in the box; the first item is then selected
    // instead.
    const int dept = U_Dept->findData(r.deptId);
    U_Dept->setCurrentIndex(dept >= 0 ? dept : 0);
    // The type goes before the group, because its change handler sets the group to 0 for an
    // ordinary user and would otherwise undo the next line.
    L_yhlx->setCurrentIndex(r.mgFlag == 3 ? 1 : 0);
    L_glyz->setCurrentIndex(r.adminGroup);
    L_glyz->setEnabled(r.mgFlag == 3);
    L_bdfs->setCurrentIndex(r.userFlag);
    CB1->setChecked(r.isAtt);
    CB2->setChecked(r.isOverTime);
    CB3->setChecked(r.isRest);
    (r.classFlag == 0 ? RB1 : r.classFlag == 2 ? RB3 : RB2)->setChecked(true);
    // The shift choice is open only for a new employee; for an existing one the buttons just show
    // the stored value.
    for (QRadioButton *rb : {RB1, RB2, RB3})
        rb->setEnabled(adding);
    // An empty date means that the limit is not set. The unticked box carries that, while the date
    // editor, which cannot be empty, shows today.
    C_ksrq->setChecked(!r.accessFrom.isEmpty());
    C_jsrq->setChecked(!r.accessTo.isEmpty());
    L_ksrq->setDate(r.accessFrom.isEmpty() ? QDate::currentDate() : DateOf(r.accessFrom));
    L_jsrq->setDate(r.accessTo.isEmpty() ? QDate::currentDate() : DateOf(r.accessTo));
    L_gzzw->setCurrentText(r.duty);
    L_xl->setCurrentText(r.educated);
    L_zy->setCurrentText(r.specialty);
    L_mz->setCurrentText(r.nation);
    L_zzmm->setCurrentText(r.polity);
    const QList<TValueRow> rows = m_editor.ValueRows();
    V_CustomField->setRowCount(rows.size());
    for (int i = 0; i < rows.size(); ++i) {
        auto *caption = new QTableWidgetItem(rows[i].caption);
        // Without the editable flag the caption can only be read; the value beside it keeps the
        // default flags and can be changed.
        caption->setFlags(Qt::ItemIsEnabled);
        V_CustomField->setItem(i, 0, caption);
        V_CustomField->setItem(i, 1, new QTableWidgetItem(rows[i].value));
    }
    showPhoto();
    // A new employee starts with no fingers and no pictures of presses.
    CB_Finger1->setChecked(!adding && m_editor.HasFinger(0));
    CB_Finger2->setChecked(!adding && m_editor.HasFinger(1));
    if (adding) {
        Image2->clear();
        Image3->clear();
        Label21->clear();
    }
    (adding ? L_bh : L_xm)->setFocus();
}

void TFrmEditUser::showPhoto()
{
    const QByteArray &picture = m_editor.record().picture;
    // Bytes that do not decode as an image are shown like no photo at all; the record keeps them.
    QPixmap photo;
    if (!picture.isEmpty() && photo.loadFromData(picture))
        Img_P->setPixmap(photo.scaled(Img_P->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
    else
        Img_P->clear();
}

void TFrmEditUser::readRecord()
{
    // A reference, so each line below changes the editor's record at once. Nothing is checked
    // here: the caller decides what to do with the values.
    TEmployeeRecord &r = m_editor.record();
    r.userId = L_bh->text();
    r.userCode = L_rybh->text().trimmed();
    r.name = L_xm->text();
    r.cardnum = L_kh->text().trimmed();
    r.pwd = L_mm->text().trimmed();
    // With nothing selected in the box, department 1 is stored.
    r.deptId = U_Dept->currentIndex() >= 0 ? U_Dept->currentData().toInt() : 1;
    r.mgFlag = L_yhlx->currentIndex() == 1 ? 3 : 1;
    r.adminGroup = L_glyz->currentIndex();
    r.userFlag = L_bdfs->currentIndex();
    r.isAtt = CB1->isChecked();
    r.isOverTime = CB2->isChecked();
    r.isRest = CB3->isChecked();
    // 0, 1 and 2 stand for RB1, RB2 and RB3. The middle value is the fallback here as in
    // showRecord.
    r.classFlag = RB1->isChecked() ? 0 : RB3->isChecked() ? 2 : 1;
    // The tick decides, not the date on show: an unticked limit is stored as an empty text.
    r.accessFrom = C_ksrq->isChecked() ? L_ksrq->date().toString(QStringLiteral("yyyy-MM-dd")) : QString();
    r.accessTo = C_jsrq->isChecked() ? L_jsrq->date().toString(QStringLiteral("yyyy-MM-dd")) : QString();
    // The rows are fetched again for their captions and order, and only the values come from the
    // table. The loop stops at the shorter of the two, and a cell without an item reads as empty.
    QList<TValueRow> rows = m_editor.ValueRows();
    for (int i = 0; i < rows.size() && i < V_CustomField->rowCount(); ++i)
        rows[i].value = V_CustomField->item(i, 1) ? V_CustomField->item(i, 1)->text() : QString();
    m_editor.ApplyValueRows(rows);
    r.educated = L_xl->currentText().trimmed();
    r.specialty = L_zy->currentText().trimmed();
    r.nation = L_mz->currentText().trimmed();
    r.polity = L_zzmm->currentText().trimmed();
}

// Returns true when the employee was saved, also when the form stays open for the next one, and
// false when the save was refused or failed.
bool TFrmEditUser::S_OKClick()
{
    // The first page comes to the front before the save, since a refused field gets the focus and
    // all three such fields are on it.
    PageControl1->setCurrentIndex(0);
    readRecord();
    bool more = false;
    const TEmployeeEditor::SaveResult result = m_editor.Save(&more);
    if (result == TEmployeeEditor::SaveResult::Refused || result == TEmployeeEditor::SaveResult::Failed) {
        switch (m_editor.refusedField()) {
        case TEmployeeEditor::Field::Id: L_bh->setFocus(); break;
        case TEmployeeEditor::Field::Code: L_rybh->setFocus(); break;
        case TEmployeeEditor::Field::Name: L_xm->setFocus(); break;
        }
        return false;
    }
    // The operator wants to add another employee: the dialog stays open with a fresh record. The
    // remembered lists are filled again before it is shown, because filling them wipes the texts.
    if (result == TEmployeeEditor::SaveResult::Added && more) {
        m_editor.PrepareNew(); // "新增人员"
        fillRemembered();
        showRecord();
        return true;
    }
    accept();
    return true;
}

void TFrmEditUser::S_ExitClick()
{
    // The controls are read first so that Exit() works with what is on screen and not with the
    // record as it was last read.
    readRecord();
    m_editor.Exit();
    reject();
}

// Kept in this source, where PageView is a complete type: destroying a std::unique_ptr to it
// requires that.
TFrmEditUser::~TFrmEditUser() = default;

void TFrmEditUser::done(int result)
{
    tmr1->stop();
    // Tests the member instead of calling fingers(), so leaving an editor that never enrolled does
    // not create the devices just to close them.
    if (m_fingers) {
        m_fingers->StopEnrolling();
        // The scanner belongs to the USB mode, so it is closed only when that mode is the chosen
        // one.
        if (rb4->isChecked())
            m_fingers->CloseScanner();
    }
    if (m_editor.flags.ViewFPFlag && m_dm.QryFingerView.isOpen())
        m_dm.QryFingerView.refresh();
    // However the editor is left: a save has stored its face template already.
    DiscardPhotoFaceTemplate();
    TCaptionDialog::done(result);
}

void TFrmEditUser::SetEnrolmentDevices(EnrolmentDevices devices, EnrolmentClock &clock)
{
    // The helpers point into the old devices and must go before these are replaced; the next use
    // builds them anew. The clock is kept as a bare address and must outlive the form.
    m_fingers.reset();
    m_cards.reset();
    m_devices = std::move(devices);
    m_clock = &clock;
}

// m_clock doubles as the mark that devices exist, so a set handed in through SetEnrolmentDevices
// is never replaced by the real one.
EnrolmentDevices &TFrmEditUser::devices()
{
    // Made on first use: looking for libraries, drives and cameras costs nothing to an editor that
    // only changes a name.
    if (!m_clock) {
        m_devices = MakeEnrolmentDevices();
        m_clock = &SystemEnrolmentClock();
    }
    return m_devices;
}

// devices() sets m_clock on first use: it is called in a statement of its own, before the clock is
// read, since the arguments of one call are evaluated in no fixed order.
FingerprintEnrolment &TFrmEditUser::fingers()
{
    if (!m_fingers) {
        EnrolmentDevices &made = devices();
        // The helper borrows the scanners and the clock and reports to the fingerprint view. It is
        // kept after the first call, so later polls and enrolments work with the same object.
        m_fingers = std::make_unique<FingerprintEnrolment>(*made.scanners, *m_clock, *m_fingerView, m_editor.flags);
    }
    return *m_fingers;
}

CardCommands &TFrmEditUser::cards()
{
    if (!m_cards) {
        EnrolmentDevices &made = devices();
        m_cards = std::make_unique<CardCommands>(made.cardReader.get(), *made.drives, *m_clock);
    }
    return *m_cards;
}

void TFrmEditUser::pageChanged(int index)
{
    // The scanner is polled only while the operator looks at it.
    if (index == FingerPage && rb4->isChecked()) {
        // The timer's first tick comes only after two seconds, so the scanner is polled once at
        // once and the buttons need not wait for it.
        tmr1Timer();
        tmr1->start();
    } else {
        tmr1->stop();
    }
    if (index == FacePage) {
        // The terminals are read afresh on each visit to the page; with none listed, enrolment
        // stays shut.
        cbb2->clear();
        cbb2->addItems(FaceTerminalList());
        S_EnrollFace->setEnabled(cbb2->count() > 0);
    }
}

void TFrmEditUser::fingerModeChanged()
{
    const bool usb = rb4->isChecked();
    cbb1->setEnabled(!usb);
    // Both buttons close until the new source has proved usable: by the next scanner poll in USB
    // mode, by a listed terminal in network mode.
    S_Enroll1->setEnabled(false);
    S_Enroll2->setEnabled(false);
    pnlFinger->setCurrentIndex(usb ? 0 : 1);
    if (usb) {
        CB_Finger1->setEnabled(true);
        CB_Finger2->setEnabled(true);
        if (PageControl1->currentIndex() == FingerPage)
            tmr1->start();
        return;
    }
    tmr1->stop();
    // In network mode a finger that is not ticked is greyed; going back to USB opens both boxes
    // again.
    CB_Finger1->setEnabled(CB_Finger1->isChecked());
    CB_Finger2->setEnabled(CB_Finger2->isChecked());
    cbb1->clear();
    // The terminals to choose from come from the mode change itself. With an empty list the
    // buttons stay shut, as set above.
    cbb1->addItems(fingers().EnterNetworkMode());
    if (cbb1->count() > 0) {
        cbb1->setCurrentIndex(0);
        S_Enroll1->setEnabled(true);
        S_Enroll2->setEnabled(true);
    }
}

// The first call creates the devices and the helper. The answer is applied each time, so a scanner
// that stops answering shuts the buttons at the next poll.
void TFrmEditUser::tmr1Timer()
{
    const bool ready = fingers().PollScanner();
    S_Enroll1->setEnabled(ready);
    S_Enroll2->setEnabled(ready);
}

bool TFrmEditUser::haveNumber()
{
    // A template without a number would be saved under nobody, and a terminal would enrol employee 0.
    if (!L_bh->text().trimmed().isEmpty())
        return true;
    m_op.Inform(MsgBoxCaption, TranslateText(QStringLiteral("Message"), QStringLiteral("Msg83"),
                                             QString::fromUtf8("人员编号不能为空，请输入！")));
    // Takes the operator to the missing number. From the fingerprint page, this change also ends
    // the polling through pageChanged.
    PageControl1->setCurrentIndex(0);
    L_bh->setFocus();
    return false;
}

void TFrmEditUser::S_EnrollClick(int button)
{
    // Polling pauses so that it cannot run into the enrolment. The early return needs no restart:
    // haveNumber() has moved to the basic page, and coming back starts the timer again.
    tmr1->stop();
    if (!haveNumber())
        return;
    const QString userId = L_bh->text().trimmed();
    if (rb5->isChecked()) {
        // Fingers count from 1 for the terminal and from 0 for the scanner: the second button, 1,
        // goes out as finger 2 here and as 1 below. The terminal path leaves the timer stopped, as
        // it serves USB only.
        if (!cbb1->currentText().isEmpty())
            fingers().EnrolOnTerminal(button + 1, userId, cbb1->currentText(), m_op);
        return;
    }
    fingers().EnrolOnScanner(button, userId);
    if (PageControl1->currentIndex() == FingerPage && rb4->isChecked())
        tmr1->start();
}

void TFrmEditUser::Btn3Click()
{
    // Shut during the read, so a second click cannot start another one. Without a number the old
    // card number stays in the editor.
    Btn3->setEnabled(false);
    if (const std::optional<std::uint32_t> number = cards().ReadCardNumber(m_op))
        L_kh->setText(QString::number(*number));
    Btn3->setEnabled(true);
}

void TFrmEditUser::btn1Click()
{
    // The card is written from the record, so the screen is read first; a change not yet saved
    // gets onto the card as well.
    readRecord();
    const TEmployeeRecord &r = m_editor.record();
    TCardHolder holder;
    holder.userId = r.userId.trimmed();
    holder.password = r.pwd;
    holder.administrator = r.mgFlag == 3;
    holder.verifyMode = r.userFlag;
    // The birthday has no date editor of its own on the page and comes from the record; an empty
    // one gives an invalid date.
    holder.birthDate = DateOf(r.birthday);
    holder.now = QDateTime::currentDateTime();
    holder.name = r.name;
    btn1->setEnabled(false);
    // The number of the written card is put on screen only and reaches the record at the next
    // readRecord().
    if (const std::optional<std::uint32_t> number = cards().WriteEmployeeCard(holder, m_op))
        L_kh->setText(QString::number(*number));
    btn1->setEnabled(true);
}

void TFrmEditUser::SpeedButton1Click()
{
    TFrmPicture dialog(m_op, m_editor.record().picture, this);
    dialog.exec();
    // The dialog's photo decides, not how it was closed: an empty one leaves the old picture in
    // place.
    if (!dialog.photo.isEmpty()) {
        m_editor.record().picture = dialog.photo;
        showPhoto();
    }
}

void TFrmEditUser::SpeedButton2Click()
{
    // The camera is borrowed from the devices, which are made here if nothing has used them yet.
    TFrmPhoto dialog(m_op, *devices().camera, this);
    dialog.exec();
    if (!dialog.photo.isEmpty()) {
        m_editor.record().picture = dialog.photo;
        showPhoto();
    }
}

void TFrmEditUser::SpeedButton3Click()
{
    // Empties the picture in the record in memory; it takes a save to make that last.
    m_editor.record().picture.clear();
    showPhoto();
}

void TFrmEditUser::S_EnrollFaceClick()
{
    // The terminal is tested first, so without one the operator is not asked for a number that
    // would be of no use.
    if (cbb2->currentText().isEmpty() || !haveNumber())
        return;
    S_EnrollFace->setEnabled(false);
    EnrollFaceOnline(cbb2->currentText(), L_bh->text().trimmed(), *m_faceView, m_editor.flags, m_op);
    S_EnrollFace->setEnabled(true);
}

void TFrmEditUser::btn_photoClick()
{
    // The third-party names aside, the mode tells whether the employee exists already. The
    // resulting template is kept apart from the record; unless a save stores it, done() discards
    // it when the editor closes.
    UploadFacePhoto(L_bh->text().trimmed(), m_editor.mode() == TEmployeeEditor::Mode::Modify, *m_faceView, m_editor.flags, m_op);
}
