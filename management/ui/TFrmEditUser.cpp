#include "management/ui/TFrmEditUser.h"

#include "core/db/datamodule.h"
#include "core/db/query.h"
#include "core/ui/formtranslation.h"
#include "management/personnel/personneltexts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

template <class T> T *Named(T *widget, const char *name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

QLineEdit *Edit(const char *name, int maxLength, bool digitsOnly)
{
    auto *edit = Named(new QLineEdit, name);
    edit->setMaxLength(maxLength);
    if (digitsOnly)
        edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));
    return edit;
}

QComboBox *Combo(const char *name, const QStringList &items, bool editable = false)
{
    auto *box = Named(new QComboBox, name);
    box->addItems(items);
    box->setEditable(editable);
    return box;
}

QDate DateOf(const QString &text)
{
    return QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
}

} // namespace

TFrmEditUser::TFrmEditUser(TDM &dm, OperatorInterface &op, TEmployeeEditor::Mode mode, const QString &userId, int deptId,
                           QWidget *parent)
    : TCaptionDialog(QStringLiteral("FrmEditUser"), QString::fromUtf8("增加/修改人员信息"), QSize(720, 520), true, parent),
      m_dm(dm), m_editor(dm, op)
{
    L_bh = Edit("L_bh", EmployeeIdLength, true);
    L_rybh = Edit("L_rybh", EmployeeCodeLength, false);
    L_xm = Edit("L_xm", EmployeeNameLength, false);
    L_kh = Edit("L_kh", CardNumberLength, true);
    L_mm = Edit("L_mm", PasswordLength, true);
    L_mm->setEchoMode(QLineEdit::Password);
    U_Dept = Named(new QComboBox, "U_Dept");
    L_yhlx = Combo("L_yhlx", {QString::fromUtf8("普通用户"), QString::fromUtf8("管理员")});
    QStringList groups;
    for (int i = 0; i <= 16; ++i)
        groups << QString::number(i);
    L_glyz = Combo("L_glyz", groups);
    L_bdfs = Combo("L_bdfs", {QString::fromUtf8("独立"), QString::fromUtf8("卡+指纹"), QString::fromUtf8("密码+指纹"),
                              QString::fromUtf8("卡+密码")});
    L_gzzw = Combo("L_gzzw", {}, true);
    L_xl = Combo("L_xl", {}, true);
    L_zy = Combo("L_zy", {}, true);
    L_mz = Combo("L_mz", {}, true);
    L_zzmm = Combo("L_zzmm", {}, true);
    CB1 = Named(new QCheckBox(QString::fromUtf8("计算考勤")), "CB1");
    CB2 = Named(new QCheckBox(QString::fromUtf8("计算加班")), "CB2");
    CB3 = Named(new QCheckBox(QString::fromUtf8("节假日休息")), "CB3");
    RB1 = Named(new QRadioButton(QString::fromUtf8("不排班")), "RB1");
    RB2 = Named(new QRadioButton(QString::fromUtf8("正常排班")), "RB2");
    RB3 = Named(new QRadioButton(QString::fromUtf8("智能排班")), "RB3");
    L_ksrq = Named(new QDateEdit, "L_ksrq");
    L_jsrq = Named(new QDateEdit, "L_jsrq");
    for (QDateEdit *date : {L_ksrq, L_jsrq}) {
        date->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        date->setCalendarPopup(true);
    }
    C_ksrq = Named(new QCheckBox(QString::fromUtf8("开始日期")), "C_ksrq");
    C_jsrq = Named(new QCheckBox(QString::fromUtf8("结束日期")), "C_jsrq");
    V_CustomField = Named(new QTableWidget(0, 2), "V_CustomField");
    V_CustomField->horizontalHeader()->setStretchLastSection(true);
    V_CustomField->verticalHeader()->hide();
    Img_P = Named(new QLabel, "Img_P");
    Img_P->setFixedSize(120, 150);
    Img_P->setFrameShape(QFrame::Box);
    Img_P->setAlignment(Qt::AlignCenter);

    auto *form = new QFormLayout;
    form->addRow(Named(new QLabel(QString::fromUtf8("考勤号:")), "Label_bh"), L_bh);
    form->addRow(Named(new QLabel(QString::fromUtf8("编号:")), "Label_rybh"), L_rybh);
    form->addRow(Named(new QLabel(QString::fromUtf8("姓名:")), "Label_xm"), L_xm);
    form->addRow(Named(new QLabel(QString::fromUtf8("卡号:")), "Label_kh"), L_kh);
    form->addRow(Named(new QLabel(QString::fromUtf8("密码:")), "Label_mm"), L_mm);
    form->addRow(Named(new QLabel(QString::fromUtf8("部门:")), "Label_dept"), U_Dept);
    form->addRow(Named(new QLabel(QString::fromUtf8("用户类型:")), "Label_yhlx"), L_yhlx);
    form->addRow(Named(new QLabel(QStringLiteral("Admin Group ID:")), "Label_glyz"), L_glyz);
    form->addRow(Named(new QLabel(QString::fromUtf8("比对方式:")), "Label_bdfs"), L_bdfs);
    auto *checks = new QHBoxLayout;
    for (QCheckBox *box : {CB1, CB2, CB3})
        checks->addWidget(box);
    form->addRow(checks);
    auto *shiftBox = Named(new QGroupBox(QString::fromUtf8("新增人员默认排班方式")), "GroupBox_shift");
    auto *shifts = new QHBoxLayout(shiftBox);
    for (QRadioButton *rb : {RB1, RB2, RB3})
        shifts->addWidget(rb);
    form->addRow(shiftBox);
    auto *accessBox = Named(new QGroupBox(QString::fromUtf8("门禁有效期")), "GroupBox_access");
    auto *access = new QHBoxLayout(accessBox);
    access->addWidget(C_ksrq);
    access->addWidget(L_ksrq);
    access->addWidget(C_jsrq);
    access->addWidget(L_jsrq);
    form->addRow(accessBox);

    auto *right = new QVBoxLayout;
    right->addWidget(Img_P, 0, Qt::AlignHCenter);
    right->addWidget(V_CustomField, 1);
    auto *body = new QHBoxLayout;
    body->addLayout(form, 3);
    body->addLayout(right, 2);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(Named(new QLabel(QString::fromUtf8("备注：红色为必填项！")), "Label_note"));
    buttons->addStretch();
    S_OK = Named(new QPushButton(QString::fromUtf8("保存(&S)")), "S_OK");
    S_Exit = Named(new QPushButton(QString::fromUtf8("退出(&C)")), "S_Exit");
    buttons->addWidget(S_OK);
    buttons->addWidget(S_Exit);
    // The work area below the caption bar.
    auto *content = new QWidget(this);
    content->setObjectName(QStringLiteral("TabSheet1"));
    content->setGeometry(1, 31, 718, 488);
    auto *page = new QVBoxLayout(content);
    page->setContentsMargins(10, 6, 10, 10);
    page->addLayout(body, 1);
    page->addLayout(buttons);
    // Carriers of values the value list does not show.
    for (QComboBox *hidden : {L_xl, L_zy, L_mz, L_zzmm, L_gzzw}) {
        hidden->setParent(content);
        hidden->hide();
    }

    TQuery depts(&dm);
    depts.setSql(QStringLiteral("select Deptid, DeptName from Dept where Deptid > 0 order by Deptid"));
    if (depts.open())
        for (depts.first(); !depts.eof(); depts.next())
            U_Dept->addItem(depts.value(1).toString(), depts.value(0).toInt());

    connect(L_bh, &QLineEdit::textEdited, L_rybh, &QLineEdit::setText);
    connect(L_bh, &QLineEdit::editingFinished, this, [this] {
        if (m_editor.mode() == TEmployeeEditor::Mode::Add && !m_editor.IdLeft(L_bh->text()))
            L_bh->setFocus();
    });
    connect(L_kh, &QLineEdit::editingFinished, this, [this] {
        m_editor.record().userId = L_bh->text().trimmed();
        if (!m_editor.CardLeft(L_kh->text()))
            L_kh->setFocus();
    });
    connect(L_yhlx, &QComboBox::currentIndexChanged, this, [this](int index) {
        L_glyz->setEnabled(index == 1);
        if (index != 1)
            L_glyz->setCurrentIndex(0);
    });
    connect(S_OK, &QPushButton::clicked, this, [this] { S_OKClick(); });
    connect(S_Exit, &QPushButton::clicked, this, [this] { S_ExitClick(); });

    if (mode == TEmployeeEditor::Mode::Modify && m_editor.StartModify(userId)) {
    } else {
        m_editor.StartAdd(deptId > 0 ? deptId : U_Dept->itemData(0).toInt());
    }
    fillRemembered();
    showRecord();
}

void TFrmEditUser::FormShow()
{
    TranslateForm(this);
    V_CustomField->setHorizontalHeaderLabels(
        {EditorText("C_CustomField.row1", "字段名称"), EditorText("C_CustomField.row2", "字段值")});
}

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
    const int dept = U_Dept->findData(r.deptId);
    U_Dept->setCurrentIndex(dept >= 0 ? dept : 0);
    L_yhlx->setCurrentIndex(r.mgFlag == 3 ? 1 : 0);
    L_glyz->setCurrentIndex(r.adminGroup);
    L_glyz->setEnabled(r.mgFlag == 3);
    L_bdfs->setCurrentIndex(r.userFlag);
    CB1->setChecked(r.isAtt);
    CB2->setChecked(r.isOverTime);
    CB3->setChecked(r.isRest);
    (r.classFlag == 0 ? RB1 : r.classFlag == 2 ? RB3 : RB2)->setChecked(true);
    for (QRadioButton *rb : {RB1, RB2, RB3})
        rb->setEnabled(adding);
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
        caption->setFlags(Qt::ItemIsEnabled);
        V_CustomField->setItem(i, 0, caption);
        V_CustomField->setItem(i, 1, new QTableWidgetItem(rows[i].value));
    }
    QPixmap photo;
    if (!r.picture.isEmpty() && photo.loadFromData(r.picture))
        Img_P->setPixmap(photo.scaled(Img_P->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
    else
        Img_P->clear();
    (adding ? L_bh : L_xm)->setFocus();
}

void TFrmEditUser::readRecord()
{
    TEmployeeRecord &r = m_editor.record();
    r.userId = L_bh->text();
    r.userCode = L_rybh->text().trimmed();
    r.name = L_xm->text();
    r.cardnum = L_kh->text().trimmed();
    r.pwd = L_mm->text().trimmed();
    r.deptId = U_Dept->currentIndex() >= 0 ? U_Dept->currentData().toInt() : 1;
    r.mgFlag = L_yhlx->currentIndex() == 1 ? 3 : 1;
    r.adminGroup = L_glyz->currentIndex();
    r.userFlag = L_bdfs->currentIndex();
    r.isAtt = CB1->isChecked();
    r.isOverTime = CB2->isChecked();
    r.isRest = CB3->isChecked();
    r.classFlag = RB1->isChecked() ? 0 : RB3->isChecked() ? 2 : 1;
    r.accessFrom = C_ksrq->isChecked() ? L_ksrq->date().toString(QStringLiteral("yyyy-MM-dd")) : QString();
    r.accessTo = C_jsrq->isChecked() ? L_jsrq->date().toString(QStringLiteral("yyyy-MM-dd")) : QString();
    QList<TValueRow> rows = m_editor.ValueRows();
    for (int i = 0; i < rows.size() && i < V_CustomField->rowCount(); ++i)
        rows[i].value = V_CustomField->item(i, 1) ? V_CustomField->item(i, 1)->text() : QString();
    m_editor.ApplyValueRows(rows);
    r.educated = L_xl->currentText().trimmed();
    r.specialty = L_zy->currentText().trimmed();
    r.nation = L_mz->currentText().trimmed();
    r.polity = L_zzmm->currentText().trimmed();
}

bool TFrmEditUser::S_OKClick()
{
    readRecord();
    bool more = false;
    const TEmployeeEditor::SaveResult result = m_editor.Save(&more);
    if (result == TEmployeeEditor::SaveResult::Refused || result == TEmployeeEditor::SaveResult::Failed) {
        (m_editor.record().name.isEmpty() && !m_editor.record().userId.isEmpty() ? L_xm : L_bh)->setFocus();
        return false;
    }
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
    readRecord();
    m_editor.Exit();
    reject();
}
