/*
 * Builds and runs a frameless dialog: caption bar, edges, placement, dragging and a first look at
 * the keys. The constructor makes the frame and derived constructors add their controls; each
 * showing then puts the event filter on all children, lets FormShow translate and size the form,
 * lays out the frame and places the window. Bar clicks and keys pass through eventFilter, which
 * offers a key press to the virtual FormKeyDown before the control gets it. LayoutFrame alone
 * positions the bar and the edges, on each showing and each resize.
 */
#include "core/ui/TCaptionDialog.h"

#include "core/ui/formtranslation.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPen>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>

namespace {
constexpr int CaptionHeight = 30;
const QColor EdgeColor(0x9a, 0xa8, 0xba);

// The built-in caption-bar background; Images/Title.png replaces it when delivered.
QPixmap BuiltInCaptionPicture()
{
    QPixmap picture(64, CaptionHeight);
    QPainter painter(&picture);
    QLinearGradient gradient(0, 0, 0, CaptionHeight);
    gradient.setColorAt(0, QColor(0xf4, 0xf8, 0xfd));
    gradient.setColorAt(1, QColor(0xd5, 0xe2, 0xf2));
    painter.fillRect(picture.rect(), gradient);
    painter.setPen(EdgeColor);
    // The line under the bar. The picture is as high as the bar, so I_Caption stretches it
    // sideways only and the line stays thin.
    painter.drawLine(0, CaptionHeight - 1, 63, CaptionHeight - 1);
    return picture;
}

QPixmap ClosePicture()
{
    QPixmap picture(16, 16);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0x44, 0x55, 0x6a), 2));
    painter.drawLine(4, 4, 12, 12);
    painter.drawLine(12, 4, 4, 12);
    return picture;
}
} // namespace

TCaptionDialog::TCaptionDialog(const QString &name, const QString &caption, const QSize &clientSize, bool closeFromBar,
                               QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
{
    setObjectName(name);
    setWindowTitle(caption);
    setFont(QFont(QStringLiteral("Segoe UI"), 9));
    // A hidden widget gets its resize event only when it is about to be shown, so this does not
    // reach LayoutFrame before the labels and edges exist; the constructor calls it at its end.
    resize(clientSize);

    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    I_Caption = new QLabel(Panel1);
    I_Caption->setObjectName(QStringLiteral("I_Caption"));
    I_Caption->setScaledContents(true);
    I_Caption->setPixmap(BuiltInCaptionPicture());
    L_Caption = new QLabel(caption, Panel1);
    L_Caption->setObjectName(QStringLiteral("L_Caption"));
    L_Caption->setAlignment(Qt::AlignCenter);
    QFont captionFont = L_Caption->font();
    captionFont.setBold(true);
    L_Caption->setFont(captionFont);
    L_Caption->setAttribute(Qt::WA_TranslucentBackground);
    if (closeFromBar) {
        I_Caption2 = new QLabel(Panel1);
        I_Caption2->setObjectName(QStringLiteral("I_Caption2"));
        I_Caption2->setPixmap(ClosePicture());
        I_Caption2->setCursor(Qt::PointingHandCursor);
        // A QLabel has no clicked signal; eventFilter closes the dialog when the mouse is released
        // here.
        I_Caption2->installEventFilter(this);
    }
    // The caption lies over the picture, so both are watched; otherwise dragging would fail on the
    // text.
    I_Caption->installEventFilter(this);
    L_Caption->installEventFilter(this);

    // Looping over the members' addresses lets the body assign the members themselves. A plain
    // child widget paints no background of its own, hence the auto-fill with the edge colour.
    for (QWidget **edge : {&m_leftEdge, &m_rightEdge, &m_bottomEdge}) {
        *edge = new QWidget(this);
        (*edge)->setAutoFillBackground(true);
        QPalette palette = (*edge)->palette();
        palette.setColor(QPalette::Window, EdgeColor);
        (*edge)->setPalette(palette);
    }
    LayoutFrame();
}

QPushButton *TCaptionDialog::AddButton(const QString &name, const QString &caption, const QRect &geometry)
{
    auto *button = new QPushButton(caption, this);
    button->setObjectName(name);
    button->setGeometry(geometry);
    return button;
}

QLabel *TCaptionDialog::AddLabel(const QString &name, const QString &caption, const QPoint &at)
{
    auto *label = new QLabel(caption, this);
    label->setObjectName(name);
    label->move(at);
    // The size fits the caption given here; a caller that wants a fixed box sets the geometry
    // afterwards, as TFrmLogin does.
    label->adjustSize();
    return label;
}

// The base swallows nothing, so Escape keeps QDialog's own handling unless a form overrides this.
bool TCaptionDialog::FormKeyDown(QKeyEvent *)
{
    return false;
}

// An override replaces this whole step: it has to call TranslateForm and InitCaptionBar itself, or
// call this version.
void TCaptionDialog::FormShow()
{
    TranslateForm(this);
    InitCaptionBar(this, L_Caption, I_Caption);
}

// Run on each showing, this picks up controls added since the last one. Qt moves a filter that is
// already installed instead of adding it twice, so repeated showings do no harm. A control created
// while the dialog is open goes unwatched until the next showing.
void TCaptionDialog::WatchControls()
{
    installEventFilter(this);
    for (QWidget *control : findChildren<QWidget *>())
        control->installEventFilter(this);
}

// The order matters: FormShow may change the size and the caption, LayoutFrame and Centre need the
// final ones, and the edges must be raised over controls that were created after them.
void TCaptionDialog::showEvent(QShowEvent *event)
{
    WatchControls();
    FormShow();
    LayoutFrame();
    for (QWidget *edge : {m_leftEdge, m_rightEdge, m_bottomEdge})
        edge->raise();
    Centre();
    QDialog::showEvent(event);
}

void TCaptionDialog::Centre()
{
    // The showing may have changed the size, so the placement is made here, after it.
    QWidget *owner = parentWidget() ? parentWidget()->window() : nullptr;
    // Stays invalid when there is neither a visible owner nor a screen; the dialog then keeps its
    // position.
    QRect area;
    if (!m_centreOnScreen && owner && owner->isVisible())
        area = owner->frameGeometry();
    else if (QScreen *screen = this->screen())
        area = screen->availableGeometry();
    // For a 292 x 138 dialog rect().center() is (145, 68); over an area centred at (959, 539) its
    // corner goes to (814, 471).
    if (area.isValid())
        move(area.center() - rect().center());
}

void TCaptionDialog::resizeEvent(QResizeEvent *event)
{
    LayoutFrame();
    QDialog::resizeEvent(event);
}

void TCaptionDialog::LayoutFrame()
{
    Panel1->setGeometry(0, 0, width(), CaptionHeight);
    I_Caption->setGeometry(0, 0, width(), CaptionHeight);
    // Measures the present caption, which may have been translated since the last layout.
    L_Caption->adjustSize();
    L_Caption->setGeometry((width() - L_Caption->width()) / 2, 0, L_Caption->width(), CaptionHeight);
    L_Caption->raise();
    if (I_Caption2) {
        // Six pixels from the right edge and 7 from the top, which centres 16 pixels in 30; at a
        // width of 360 x is 338.
        I_Caption2->setGeometry(width() - 6 - 16, 7, 16, 16);
        // Raised after the caption, so that a long text cannot cover it.
        I_Caption2->raise();
    }
    m_leftEdge->setGeometry(0, 0, 1, height());
    m_rightEdge->setGeometry(width() - 1, 0, 1, height());
    m_bottomEdge->setGeometry(0, height() - 1, width(), 1);
}

bool TCaptionDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride) {
        // A key travels from the focused control up to the form; judge it once, where it starts.
        QWidget *first = focusWidget() ? focusWidget() : this;
        // A press the control ignores comes again through its parents; those repeats pass on
        // without a second FormKeyDown.
        if (watched != first)
            return QDialog::eventFilter(watched, event);
        auto *key = static_cast<QKeyEvent *>(event);
        // ShortcutOverride comes ahead of the press of the same key, so only the press is offered
        // to FormKeyDown; otherwise one key would act twice.
        if (event->type() == QEvent::KeyPress && FormKeyDown(key))
            return true;
        // The Alt key alone never reaches the controls.
        if (key->key() == Qt::Key_Alt)
            return true;
        return QDialog::eventFilter(watched, event);
    }
    // True for the two bar labels only, so presses on the close picture do not start a drag.
    const bool onBar = watched == I_Caption || watched == L_Caption;
    if (watched == I_Caption2 && event->type() == QEvent::MouseButtonRelease) {
        reject();
        return true;
    }
    if (onBar && event->type() == QEvent::MouseButtonPress) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton && !StartWindowDrag(this)) {
            // The window system cannot move the window itself: follow the mouse here.
            m_dragging = true;
            // The pointer's distance from the window's corner, kept for the whole drag: a press at
            // (500, 310) on a window at (400, 300) gives (100, 10), and a move to (520, 330) puts
            // the window at (420, 320).
            m_dragOffset = mouse->globalPosition().toPoint() - frameGeometry().topLeft();
        }
        return true;
    }
    // m_dragging is set only when the window is moved from here; otherwise moves and releases go
    // on to QDialog.
    if (onBar && event->type() == QEvent::MouseMove && m_dragging) {
        move(static_cast<QMouseEvent *>(event)->globalPosition().toPoint() - m_dragOffset);
        return true;
    }
    if (onBar && event->type() == QEvent::MouseButtonRelease && m_dragging) {
        m_dragging = false;
        return true;
    }
    return QDialog::eventFilter(watched, event);
}
