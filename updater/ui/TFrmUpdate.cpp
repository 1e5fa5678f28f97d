/*
 * Presents the upgrade session in a window and turns the first showing and the Upgrade button into
 * session steps. The session is given the window as its view, through which text, status, progress
 * and button states arrive. The check and the upgrade both go through RunStep, which marks the
 * window busy; a close asked for meanwhile is only noted and carried out when the step returns.
 * FinishInterruptedUpgrade has to run before the first showing, since its result can suppress the
 * check.
 */
#include "updater/ui/TFrmUpdate.h"

#include "core/qttranslations.h"
#include "core/ui/brandpicture.h"
#include "core/ui/formtranslation.h"
#include "platform/filelookup.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

namespace {
const QString Section = QStringLiteral("FrmUpdate");
const QColor MoneyGreen(0xc0, 0xdc, 0xc0);
const QColor ButtonText(0x00, 0x80, 0x00);
} // namespace

// The session receives *this while the control pointers are still null, so it may use the view
// only after the constructor's body has built the controls.
TFrmUpdate::TFrmUpdate(UpdaterSettings settings, UpdateSessionOptions options, QWidget *parent)
    : TCaptionDialog(QStringLiteral("FrmUpdate"), QStringLiteral("Online Upgrade"), QSize(582, 322), true, parent),
      m_session(std::move(settings), *this, std::move(options))
{
    setWindowFlag(Qt::WindowStaysOnTopHint);
    SetCentredOnScreen(true);
    // The caption controls belong to the base class; the pointers set here are second names for
    // the same objects, not new ones.
    pnl1 = Panel1;
    pnl1->setObjectName(QStringLiteral("pnl1"));
    imgI_Caption = I_Caption;
    imgI_Caption->setObjectName(QStringLiteral("imgI_Caption"));
    lblL_Caption = L_Caption;
    lblL_Caption->setObjectName(QStringLiteral("lblL_Caption"));
    lblL_Caption->setText(QStringLiteral("Update"));
    imgI_Caption2 = I_Caption2;
    imgI_Caption2->setObjectName(QStringLiteral("imgI_Caption2"));

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(1, 30, 580, 291);
    Image1->setScaledContents(true);
    Image1->setPixmap(BrandPicture(QSize(580, 291), QColor(0x1f, 0x4e, 0x8c), QColor(0x5f, 0x9e, 0xd8), 13));
    // The picture is created after the base class's controls and would cover them, so it goes to
    // the bottom of the stack.
    Image1->lower();

    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setGeometry(194, 39, 360, 185);
    Memo1->setReadOnly(true);
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    Gauge1 = new QProgressBar(this);
    Gauge1->setObjectName(QStringLiteral("Gauge1"));
    Gauge1->setGeometry(194, 230, 360, 20);
    Gauge1->setTextVisible(false);
    Gauge1->setRange(0, 100);
    Gauge1->setValue(0);
    Gauge1->setStyleSheet(QStringLiteral("QProgressBar { border: 1px solid #8aa; background: white; }"
                                         "QProgressBar::chunk { background: %1; }")
                              .arg(MoneyGreen.name()));

    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(194, 256, 360, 17);
    QPalette statusPalette = Label1->palette();
    statusPalette.setColor(QPalette::WindowText, Qt::white);
    Label1->setPalette(statusPalette);

    S_update = AddButton(QStringLiteral("S_update"), QStringLiteral("Upgrade"), QRect(235, 280, 130, 27));
    S_exit = AddButton(QStringLiteral("S_exit"), QStringLiteral("Cancel"), QRect(378, 280, 130, 27));
    // The green text only while a button can be pressed: the disabled group keeps the style's grey, so
    // that Upgrade does not look ready before there is something to install.
    for (QPushButton *button : {S_update, S_exit}) {
        QPalette palette = button->palette();
        for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
            palette.setColor(group, QPalette::ButtonText, ButtonText);
        button->setPalette(palette);
    }
    S_update->setEnabled(false);
    connect(S_update, &QPushButton::clicked, this, [this] { RunStep([this] { S_UpdateClick(); }); });
    // Cancel goes straight to reject and not through RunStep, so a press during a step meets the
    // busy test there.
    connect(S_exit, &QPushButton::clicked, this, &TFrmUpdate::reject);

    TranslateForm();
    // Comes after TranslateForm, so that the application takes the translated title.
    QApplication::setApplicationDisplayName(windowTitle());
}

void TFrmUpdate::TranslateForm()
{
    const UpdaterSettings &s = m_session.settings();
    const LanguageSource language = s.language();
    UseQtTranslations(s.mainProg.LanguageName);
    QFont formFont = font();
    formFont.setFamily(s.font.Name);
    // A size of zero or less keeps the present one, since Qt accepts only positive point sizes.
    if (s.font.Size > 0)
        formFont.setPointSize(s.font.Size);
    setFont(formFont);
    // The text already shown serves as the default, here and below, so a key missing from the
    // language file leaves the control as it is.
    setWindowTitle(ReadLanguageString(language, Section, QStringLiteral("FrmUpdate.Caption"), windowTitle()));
    // Size and colour stay with the controls that have a font of their own; they take only the name.
    for (QWidget *control : {static_cast<QWidget *>(lblL_Caption), static_cast<QWidget *>(Label1), static_cast<QWidget *>(Memo1),
                             static_cast<QWidget *>(S_update), static_cast<QWidget *>(S_exit)}) {
        QFont f = control->font();
        f.setFamily(s.font.Name);
        control->setFont(f);
    }
    lblL_Caption->setText(ReadLanguageString(language, Section, QStringLiteral("lblL_Caption.Caption"), lblL_Caption->text()));
    for (QPushButton *button : {S_update, S_exit}) {
        const QString name = button->objectName();
        // The keys are built from the object names, such as "S_update.Caption" and
        // "S_update.Hint"; renaming a button's object would lose its texts.
        button->setText(ReadLanguageString(language, Section, name + QStringLiteral(".Caption"), button->text()));
        button->setToolTip(ReadLanguageString(language, Section, name + QStringLiteral(".Hint"), button->toolTip()));
    }
}

std::optional<UpdateSession::UpgradeResult> TFrmUpdate::FinishInterruptedUpgrade()
{
    const std::optional<UpdateSession::UpgradeResult> result = m_session.finishInterruptedUpgrade();
    // An empty result equals no upgrade result, so when nothing was cut short the check stays due.
    if (result == UpdateSession::UpgradeResult::InstallFailed)
        m_checkStarted = true;
    return result;
}

void TFrmUpdate::FormShow()
{
    InitCaptionBar(this, lblL_Caption, imgI_Caption);
    const QString background = FindPathIgnoringCase(m_session.settings().programDir, QStringLiteral("Images/Update.png"));
    if (QFile::exists(background)) {
        const QPixmap picture(background);
        // The drawn picture stays when the file is missing or cannot be read as an image. The
        // label scales its contents, so a picture of another size still fills it.
        if (!picture.isNull())
            Image1->setPixmap(picture);
    }
    // The check runs at the first showing only, once the window has painted.
    if (!m_checkStarted) {
        // Set before the timer fires, so a second showing in between does not queue another check.
        m_checkStarted = true;
        QTimer::singleShot(0, this, [this] { RunStep([this] { FormActivate(); }); });
    }
}

template <typename Step> void TFrmUpdate::RunStep(Step step)
{
    // A plain flag, not a count: a step started inside another would clear it too early, so steps
    // must not nest.
    m_busy = true;
    step();
    // Cleared before the reject below, so that a close event arising from it is not refused as
    // busy.
    m_busy = false;
    if (m_closeRequested)
        QDialog::reject();
}

void TFrmUpdate::FormActivate()
{
    // Paints at once instead of waiting for the event loop, which the check may hold up.
    repaint();
    m_session.checkNewVersion();
}

void TFrmUpdate::S_UpdateClick()
{
    // Only asks for the close: this runs inside RunStep, which closes the window after the step.
    // After any other result the window stays open with its messages.
    if (m_session.upgrade() == UpdateSession::UpgradeResult::Installed)
        m_closeRequested = true;
}

void TFrmUpdate::reject()
{
    // Escape arrives here as well as the Cancel button, so both wait for a running step.
    if (m_busy) {
        m_closeRequested = true;
        return;
    }
    QDialog::reject();
}

void TFrmUpdate::closeEvent(QCloseEvent *event)
{
    // Closing by the window system comes this way; ignoring the event keeps the window up until
    // RunStep ends it.
    if (m_busy) {
        m_closeRequested = true;
        event->ignore();
        return;
    }
    TCaptionDialog::closeEvent(event);
}

void TFrmUpdate::addLine(const QString &line)
{
    Memo1->appendPlainText(line);
}

void TFrmUpdate::showReadme(const QString &text)
{
    // Replaces the whole memo, including lines that addLine appended earlier.
    Memo1->setPlainText(text);
}

void TFrmUpdate::setStatus(const QString &text)
{
    Label1->setText(text);
}

void TFrmUpdate::setProgress(qint64 position, qint64 maximum)
{
    // The bar counts in parts of a thousand, so sizes beyond 32 bits show as well.
    Gauge1->setRange(0, 1000);
    // For example, 1,500,000,000 of 6,000,000,000 bytes gives 250. An unknown or zero maximum
    // shows an empty bar, and a position past the maximum stops at 1000.
    Gauge1->setValue(maximum > 0 ? int(qBound(qint64(0), position * 1000 / maximum, qint64(1000))) : 0);
}

void TFrmUpdate::setButtons(bool upgradeEnabled, bool exitEnabled)
{
    // Disabling S_exit greys only the button; Escape and the window's own close still reach the
    // busy tests.
    S_update->setEnabled(upgradeEnabled);
    S_exit->setEnabled(exitEnabled);
}
