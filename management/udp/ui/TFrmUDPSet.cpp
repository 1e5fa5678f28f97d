/*
 * Builds the dialog that edits one terminal's network settings and sends them when the operator
 * confirms. The constructor fills the editors from a TUdpSetupFields record and keeps a copy of
 * it; Fields() lays the current editor contents over that copy. B_SetClick turns the result and
 * the MAC address into device info and hands it to the search object, closing the dialog only when
 * both steps succeed. FormKeyDown judges the keys pressed in the address and number editors before
 * those editors may act on them.
 */
#include "management/udp/ui/TFrmUDPSet.h"

#include "core/language.h"
#include "core/operatorinterface.h"
#include "management/udp/ipv4keyfilter.h"

#include <QClipboard>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The character the key filters know a key press by; a null character for keys they leave alone
// (caret movement, Delete, function keys).
QChar FilterKey(const QKeyEvent *event)
{
    // The shortcuts are matched before the key's text is looked at, so each binding the platform
    // has for copy, such as Ctrl+Insert beside Ctrl+C on Windows, ends up as the same single
    // character.
    if (event->matches(QKeySequence::Copy))
        return QChar(IpKeyCopy);
    if (event->matches(QKeySequence::Paste))
        return QChar(IpKeyPaste);
    if (event->matches(QKeySequence::Cut))
        return QChar(24); // Ctrl+X: not a key an address editor takes
    switch (event->key()) {
    case Qt::Key_Backspace: return QChar(IpKeyBackspace);
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape: return QChar(); // the dialog's own keys
    default: break;
    }
    // Other keys are known by the first character they type: 7 gives '7', while an arrow key types
    // nothing and gives the null character.
    const QString text = event->text();
    return text.isEmpty() ? QChar() : text.at(0);
}

} // namespace

// The dialog keeps op and search by reference, so both must outlive it. The values are put in
// last, once the editors exist.
TFrmUDPSet::TFrmUDPSet(OperatorInterface &op, TUdpTerminalSearch &search, const TUdpSetupFields &fields, const QString &mac,
                       QWidget *parent)
    : TCaptionDialog(QStringLiteral("FrmUDPSet"), QString::fromUtf8("设置"), QSize(420, 470), true, parent), m_op(op),
      m_search(search), m_mac(mac), m_designed(fields)
{
    auto *body = new QWidget(this);
    body->setGeometry(10, 36, 400, 424);
    auto *layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    // Adds one labelled row and stores the new editor in the member passed by reference. The form
    // layout gives both widgets to its group box, which then owns them.
    const auto editor = [&](QFormLayout *form, QLineEdit *&edit, const char *name, const char *label, const char *caption,
                            int maxLength) {
        edit = new QLineEdit;
        edit->setObjectName(QString::fromLatin1(name));
        if (maxLength > 0)
            edit->setMaxLength(maxLength);
        auto *l = new QLabel(QString::fromUtf8(caption));
        l->setObjectName(QString::fromLatin1(label));
        form->addRow(l, edit);
    };

    GroupBox1 = new QGroupBox(QString::fromUtf8("验证信息"), body);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    auto *login = new QFormLayout(GroupBox1);
    editor(login, Edit1, "Edit1", "Label1", "用户名：", 12);
    editor(login, Edit2, "Edit2", "Label2", "密码：", 12);
    Edit2->setEchoMode(QLineEdit::Password);
    layout->addWidget(GroupBox1);

    GroupBox2 = new QGroupBox(QString::fromUtf8("设置信息"), body);
    GroupBox2->setObjectName(QStringLiteral("GroupBox2"));
    auto *settings = new QFormLayout(GroupBox2);
    editor(settings, Edit3, "Edit3", "Label3", "机器号：", 10);
    editor(settings, Edit4, "Edit4", "Label4", "IP：", 15);
    editor(settings, Edit5, "Edit5", "Label5", "MASK：", 15);
    editor(settings, Edit6, "Edit6", "Label6", "Gate：", 15);
    editor(settings, Edit7, "Edit7", "Label7", "Server IP：", 15);
    editor(settings, Edit8, "Edit8", "Label8", "Port：", 5);
    CB01 = new QComboBox;
    CB01->setObjectName(QStringLiteral("CB01"));
    auto *modeLabel = new QLabel(QStringLiteral("Mode："));
    modeLabel->setObjectName(QStringLiteral("Label9"));
    settings->addRow(modeLabel, CB01);
    editor(settings, edt1, "edt1", "Label10", "DNS：", 15);
    editor(settings, edt2, "edt2", "Label11", "Server URL：", 100);
    layout->addWidget(GroupBox2);
    // Addresses enter only through the key filter: no menu and no drop that would bypass it.
    for (QLineEdit *address : {Edit3, Edit4, Edit5, Edit6, Edit7, Edit8, edt1}) {
        address->setContextMenuPolicy(Qt::NoContextMenu);
        address->setAcceptDrops(false);
    }

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    B_Set = new QPushButton(QString::fromUtf8("设置"), body);
    B_Set->setObjectName(QStringLiteral("B_Set"));
    B_Set->setMinimumWidth(90);
    buttons->addWidget(B_Set);
    layout->addLayout(buttons);
    connect(B_Set, &QPushButton::clicked, this, &TFrmUDPSet::B_SetClick);

    Edit3->setText(fields.Edit3);
    Edit4->setText(fields.Edit4);
    Edit5->setText(fields.Edit5);
    Edit6->setText(fields.Edit6);
    Edit7->setText(fields.Edit7);
    Edit8->setText(fields.Edit8);
    edt1->setText(fields.edt1);
    edt2->setText(fields.edt2);
    // The enabled state carries meaning beyond the display: Fields() reads it to decide whether
    // these two texts count.
    edt1->setEnabled(fields.dnsEnabled);
    edt2->setEnabled(fields.dnsEnabled);
    // The items must be there before the index is set, since an index outside the list selects
    // nothing.
    CB01->addItems(fields.CB01Items);
    CB01->setCurrentIndex(fields.CB01);
}

TUdpSetupFields TFrmUDPSet::Fields() const
{
    // Starting from the opening record keeps the members that have no editor of their own, such as
    // CB01Items and dnsEnabled.
    TUdpSetupFields f = m_designed;
    f.Edit1 = Edit1->text();
    f.Edit2 = Edit2->text();
    f.Edit3 = Edit3->text();
    f.Edit4 = Edit4->text();
    f.Edit5 = Edit5->text();
    f.Edit6 = Edit6->text();
    f.Edit7 = Edit7->text();
    f.Edit8 = Edit8->text();
    f.CB01 = CB01->currentIndex();
    // A disabled editor counts as empty, even when it still shows a text.
    f.edt1 = edt1->isEnabled() ? edt1->text() : QString();
    f.edt2 = edt2->isEnabled() ? edt2->text() : QString();
    return f;
}

void TFrmUDPSet::B_SetClick()
{
    QString error;
    // No value means the fields were refused; error then holds the reason and is shown as it is.
    const auto info = DeviceInfoFromSetupFields(Fields(), m_mac, &error);
    if (!info) {
        m_op.Inform(MsgBoxCaption, error, InfoPicture::Failure);
        return;
    }
    // When sending fails the dialog stays open with the input kept, so the operator can press the
    // button again.
    if (!m_search.SetDeviceInfo(*info)) {
        m_op.Inform(MsgBoxCaption,
                    TranslateText(QStringLiteral("Message"), QStringLiteral("UdpSetupNotSent"),
                                  QStringLiteral("The settings could not be sent to the terminal.")),
                    InfoPicture::Failure);
        return;
    }
    accept();
}

// Returns true when the key has been dealt with and the editor must not get it, false to let it
// through. The login, URL and mode controls are never filtered.
bool TFrmUDPSet::FormKeyDown(QKeyEvent *event)
{
    auto *edit = qobject_cast<QLineEdit *>(focusWidget());
    if (!edit)
        return false;
    const bool address = edit == Edit4 || edit == Edit5 || edit == Edit6 || edit == Edit7 || edit == edt1;
    const bool number = edit == Edit3 || edit == Edit8;
    if (!address && !number)
        return false;
    const QChar key = FilterKey(event);
    if (key.isNull())
        return false; // caret keys and the like
    // For numbers the filter only says yes or no: a key that passes is left to the editor to
    // insert, a refused one is swallowed.
    if (number)
        return !NumberKeyPasses(key);

    TIpEditState state;
    // QLineEdit reports a selection start of -1 when nothing is selected, so the caret stands in
    // with length 0. With "168" selected in "192.168", the start is 4 and the length 3.
    state.text = edit->text();
    state.selStart = edit->hasSelectedText() ? static_cast<int>(edit->selectionStart()) : edit->cursorPosition();
    state.selLength = edit->hasSelectedText() ? static_cast<int>(edit->selectedText().size()) : 0;
    const QString clipboard = QGuiApplication::clipboard() ? QGuiApplication::clipboard()->text() : QString();
    const TIpKeyOutcome outcome = FilterIpv4Key(state, key, clipboard);
    // Copying changes no text, so it is settled before the write-back below. The key is used up
    // whether or not the filter allows the copy.
    if (key == QChar(IpKeyCopy)) {
        if (outcome.keyPasses)
            edit->copy();
        return true;
    }
    if (outcome.text != edit->text() || outcome.keyPasses) {
        // The filter gives the text with the key applied; the editor's own undo sees one change.
        if (outcome.text.size() <= edit->maxLength())
            edit->setText(outcome.text);
        // setText leaves the caret at the end, so the filter's position has to be set after it;
        // otherwise a digit typed in the middle would throw the caret to the end.
        edit->setCursorPosition(outcome.caret);
    }
    return true;
}
