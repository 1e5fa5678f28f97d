/*
 * Builds the window at fixed positions, translates it when it is shown and carries out the upload
 * from the Start button. Button1Click calls run() directly and gets control back only when the run
 * has ended; meanwhile the run reports through the MigrationView methods. processMessages() lets
 * clicks in, so the handlers for Cancel, the boxes and closing can run nested inside Button1Click.
 * That is why they look at running(), and why a close is put off until run() has returned.
 */
#include "migration/ui/TFrmCirrolift.h"

#include "migration/ui/TFrmhelp.h"
#include "core/qttranslations.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFile>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>

namespace {
const QString Section = QStringLiteral("FrmCirrolift");

QLabel *NewLabel(QWidget *parent, const char *name, const QString &text, const QPoint &at)
{
    auto *label = new QLabel(text, parent);
    // The object name is also the key of the translation: Label1 is looked up as "Label1.Caption".
    // Renaming a control loses its text in the language file.
    label->setObjectName(QLatin1String(name));
    label->move(at);
    return label;
}

QCheckBox *NewBox(QWidget *parent, const char *name, const QString &text, const QPoint &at)
{
    auto *box = new QCheckBox(text, parent);
    box->setObjectName(QLatin1String(name));
    box->setChecked(true);
    // A provisional size; TranslateForm fits the width to the caption.
    box->setGeometry(QRect(at, QSize(100, 20)));
    return box;
}

// A caption longer than its place pushes the boxes after it along its row, and on to the next row where
// the form's fields end, so that no two captions overlap. Boxes that fit keep the form's positions.
void FlowBoxes(std::initializer_list<QCheckBox *> boxes, int left, int right)
{
    constexpr int Gap = 8;
    constexpr int RowPitch = 28;
    const QCheckBox *previous = nullptr;
    for (QCheckBox *box : boxes) {
        // Only the box just before is compared, and only on the same row. If C_bm at x 24 grows to
        // 117 pixels, its right() is 140; C_ry at 124 is less than 140 + 8, so it moves to 148.
        if (previous && box->y() == previous->y() && box->x() < previous->geometry().right() + Gap) {
            box->move(previous->geometry().right() + Gap, box->y());
            if (box->geometry().right() > right)
                box->move(left, box->y() + RowPitch);
        }
        previous = box;
    }
}

QIcon HelpIcon()
{
    QPixmap picture(16, 16);
    // A new pixmap has undefined contents, so it is cleared before the disc is drawn.
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor(0x2a, 0x6f, 0xc9));
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(0, 0, 16, 16);
    painter.setPen(Qt::white);
    QFont font = painter.font();
    font.setBold(true);
    font.setPixelSize(12);
    painter.setFont(font);
    painter.drawText(picture.rect(), Qt::AlignCenter, QStringLiteral("?"));
    return QIcon(picture);
}
} // namespace

// m_run is built from m_settings, so m_settings must stay declared before m_run in the class. The
// captions set below are also the defaults for the language file, because TranslateForm passes
// each control's current text as the fallback.
TFrmCirrolift::TFrmCirrolift(MigrationSettings settings, MigrationOptions options, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                          | Qt::WindowCloseButtonHint),
      m_settings(std::move(settings)), m_run(m_settings, *this, std::move(options))
{
    setObjectName(QStringLiteral("FrmCirrolift"));
    setWindowTitle(QStringLiteral("StellanoxCloud 导入工具"));
    setFixedSize(454, 491);
    setFont(QFont(QStringLiteral("Tahoma"), 8));

    Label1 = NewLabel(this, "Label1", QStringLiteral("服务器："), QPoint(24, 22));
    CB_fwq = new QComboBox(this);
    CB_fwq->setObjectName(QStringLiteral("CB_fwq"));
    CB_fwq->setGeometry(140, 18, 290, 24);
    // The order is part of the data: currentIndex() goes to the run as MigrationRequest::region.
    CB_fwq->addItems({QStringLiteral("全球"), QStringLiteral("美国"), QStringLiteral("亚太"), QStringLiteral("欧盟")});
    Label2 = NewLabel(this, "Label2", QStringLiteral("公司编号："), QPoint(24, 58));
    E_gsbh = new QLineEdit(this);
    E_gsbh->setObjectName(QStringLiteral("E_gsbh"));
    E_gsbh->setGeometry(140, 54, 260, 24);
    SpeedButton1 = new QToolButton(this);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setGeometry(406, 54, 24, 24);
    SpeedButton1->setIcon(HelpIcon());
    SpeedButton1->setAutoRaise(true);
    Label3 = NewLabel(this, "Label3", QStringLiteral("设备通讯密码："), QPoint(24, 94));
    E_txmm = new QLineEdit(this);
    E_txmm->setObjectName(QStringLiteral("E_txmm"));
    E_txmm->setGeometry(140, 90, 290, 24);
    E_txmm->setEchoMode(QLineEdit::Password);

    C_bm = NewBox(this, "C_bm", QStringLiteral("部门"), QPoint(24, 130));
    C_ry = NewBox(this, "C_ry", QStringLiteral("员工"), QPoint(124, 130));
    C_mb = NewBox(this, "C_mb", QStringLiteral("模板"), QPoint(224, 130));
    C_zp = NewBox(this, "C_zp", QStringLiteral("员工照片"), QPoint(324, 130));
    C_jl = NewBox(this, "C_jl", QStringLiteral("打卡记录（近2个月）"), QPoint(24, 158));

    Gauge1 = new QProgressBar(this);
    Gauge1->setObjectName(QStringLiteral("Gauge1"));
    Gauge1->setGeometry(24, 190, 406, 18);
    Gauge1->setTextVisible(false);
    Gauge1->setValue(0);
    Gauge1->setStyleSheet(QStringLiteral("QProgressBar { border: 1px solid #8aa0b8; background: white; }"
                                         "QProgressBar::chunk { background: #2a6fc9; }"));
    Button1 = new QPushButton(QStringLiteral("开始导入"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setGeometry(24, 218, 120, 30);
    Button2 = new QPushButton(QStringLiteral("取消"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    Button2->setGeometry(156, 218, 120, 30);
    // Cancel stays off until runStarted().
    Button2->setEnabled(false);
    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setGeometry(24, 258, 406, 213);
    Memo1->setReadOnly(true);
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    connect(Button1, &QPushButton::clicked, this, &TFrmCirrolift::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TFrmCirrolift::Button2Click);
    connect(SpeedButton1, &QToolButton::clicked, this, &TFrmCirrolift::SpeedButton1Click);
    // clicked comes from the operator's clicks, not from setChecked() in code.
    for (QCheckBox *box : {C_bm, C_ry, C_mb, C_zp, C_jl})
        connect(box, &QCheckBox::clicked, this, &TFrmCirrolift::C_bmClick);
}

void TFrmCirrolift::showEvent(QShowEvent *event)
{
    // Done before the base class handles the event, and again on each later show. The texts then
    // on display serve as the defaults.
    TranslateForm();
    QWidget::showEvent(event);
}

void TFrmCirrolift::TranslateForm()
{
    const LanguageSource language = m_settings.language();
    UseQtTranslations(m_settings.languageName);
    QFont formFont = font();
    formFont.setFamily(m_settings.font.Name);
    // QFont takes only point sizes above 0; with others the size already set stays.
    if (m_settings.font.Size > 0)
        formFont.setPointSize(m_settings.font.Size);
    setFont(formFont);
    setWindowTitle(ReadLanguageString(language, Section, Section + QStringLiteral(".Caption"), windowTitle()));
    QApplication::setApplicationDisplayName(windowTitle());
    // Changes only the font's family, so the control keeps its own size and weight, and returns
    // the translated text for the caller to set.
    auto caption = [&](QWidget *control, const QString &current) {
        QFont f = control->font();
        f.setFamily(m_settings.font.Name);
        control->setFont(f);
        return ReadLanguageString(language, Section, control->objectName() + QStringLiteral(".Caption"), current);
    };
    for (QLabel *label : {Label1, Label2, Label3}) {
        label->setText(caption(label, label->text()));
        // A label does not resize itself when its text changes, and a longer text would be cut
        // off.
        label->adjustSize();
    }
    for (QPushButton *button : {Button1, Button2})
        button->setText(caption(button, button->text()));
    for (QCheckBox *box : {C_bm, C_ry, C_mb, C_zp, C_jl}) {
        box->setText(caption(box, box->text()));
        // The box's height, 20, stands for the room of the tick square, and 10 is spare: a caption
        // 60 pixels wide gives 60 + 20 + 10 = 90.
        box->resize(QFontMetrics(formFont).horizontalAdvance(box->text()) + box->height() + 10, box->height());
    }
    // Needs the widths set just above. The right limit is the edge of the password field, 140 +
    // 290 - 1 = 429.
    FlowBoxes({C_bm, C_ry, C_mb, C_zp, C_jl}, C_bm->x(), E_txmm->geometry().right());
    QStringList items;
    // The language file holds the whole region list as one value with an item on each line, so the
    // default is joined the same way.
    for (int i = 0; i < CB_fwq->count(); ++i)
        items << CB_fwq->itemText(i);
    const QString translated =
        ReadLanguageString(language, Section, QStringLiteral("CB_fwq.Items.Text"), items.join(QLatin1Char('\n')));
    CB_fwq->clear();
    // Both kinds of line end are accepted; without the replacement an item could keep a carriage
    // return. A translation must keep the number and order of the items, since the index is the
    // region.
    CB_fwq->addItems(QString(translated).replace(QStringLiteral("\r\n"), QStringLiteral("\n")).split(QLatin1Char('\n')));
    CB_fwq->setCurrentIndex(0);
}

void TFrmCirrolift::ShowRunMessage(const QString &key, const QString &defaultText)
{
    QMessageBox box(QMessageBox::Question, m_settings.messageCaption, m_run.text(key, defaultText), QMessageBox::Ok, this);
    box.exec();
}

void TFrmCirrolift::Button1Click()
{
    // A click delivered by processMessages() can arrive while an earlier run() is still on the
    // stack; a second run must not start inside it.
    if (m_run.running())
        return;
    // The values follow the field order of MigrationRequest: company code, password, region.
    const MigrationRun::End end = m_run.run({E_gsbh->text(), E_txmm->text(), CB_fwq->currentIndex()});
    // Only these two ends bring up a message box; after the others the window just returns to its
    // idle state.
    if (end == MigrationRun::End::MissingCredentials)
        ShowRunMessage(QStringLiteral("msg1"), QStringLiteral("请先输入公司编号和设备通讯密码！"));
    else if (end == MigrationRun::End::DatabaseUnavailable)
        ShowRunMessage(QStringLiteral("msg2"), QStringLiteral("连接数据库失败，需要在 Stellanox Standard 安装目录运行！"));
    // Every end of a run gives Start back, whatever the boxes show.
    Button1->setEnabled(true);
    Button2->setEnabled(false);
    // closeEvent refused the close asked for during the run; it is repeated now that run() has
    // returned.
    if (m_closeAfterRun)
        close();
}

void TFrmCirrolift::C_bmClick()
{
    // Start must stay off during a run whatever is ticked. The tick itself still counts, as
    // phaseTicked() reads the boxes at the moment it is asked.
    if (m_run.running())
        return;
    bool any = false;
    for (QCheckBox *box : {C_bm, C_ry, C_mb, C_zp, C_jl})
        any = any || box->isChecked();
    Button1->setEnabled(any);
}

QString TFrmCirrolift::HelpPicturePath() const
{
    // Case does not matter: "Chinese" and "CHINESE" both give cn.jpg, every other name en.jpg.
    const bool chinese = m_settings.languageName.toLower() == QLatin1String("chinese");
    return m_settings.programDir + (chinese ? QStringLiteral("cn.jpg") : QStringLiteral("en.jpg"));
}

void TFrmCirrolift::SpeedButton1Click()
{
    const QString path = HelpPicturePath();
    // Without the picture the dialog would have no size to take, so the button does nothing.
    if (!QFile::exists(path))
        return;
    TFrmhelp help(QPixmap(path), this);
    help.exec();
}

void TFrmCirrolift::runStarted()
{
    Button1->setEnabled(false);
    Button2->setEnabled(true);
}

void TFrmCirrolift::logLine(const QString &line)
{
    Memo1->appendPlainText(line);
    // Paints at once, because the event loop does not get its turn until the run lets it.
    Memo1->repaint();
}

void TFrmCirrolift::setProgress(int position, int maximum)
{
    // A maximum of 0 would turn the bar into a busy indicator; with 1, an empty phase shows as 0
    // of 1. The maximum goes first because setValue ignores a value outside the current range.
    Gauge1->setMaximum(std::max(maximum, 1));
    Gauge1->setValue(position);
    repaint();
}

bool TFrmCirrolift::phaseTicked(MigrationPhase phase)
{
    switch (phase) {
    case MigrationPhase::Departments: return C_bm->isChecked();
    case MigrationPhase::Employees: return C_ry->isChecked();
    case MigrationPhase::Templates: return C_mb->isChecked();
    case MigrationPhase::Photos: return C_zp->isChecked();
    case MigrationPhase::Records: return C_jl->isChecked();
    }
    // Reached only by a value outside the enum. With no default label, compilers can warn when a
    // new phase has no case.
    return false;
}

void TFrmCirrolift::processMessages()
{
    QCoreApplication::processEvents();
}

void TFrmCirrolift::closeEvent(QCloseEvent *event)
{
    // Closing during a run acts as Cancel; the window closes once the run has stopped.
    if (m_run.running()) {
        // cancel() only clears a flag, and run() is still on the stack with this window as its
        // view, so the window must outlive it. Button1Click does the closing.
        m_run.cancel();
        m_closeAfterRun = true;
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}
