#include "settings/ui/timeeditor.h"

#include <QFocusEvent>

TTimeEditor::TTimeEditor(const char *name, Places places, QWidget *parent) : QLineEdit(parent)
{
    setObjectName(QString::fromLatin1(name));
    // "x": any character may stand in the place, none must; "0"/"9": an optional or a required digit.
    // The blank after ";" is what an empty place shows and reads as.
    setInputMask(places == Places::Free ? QStringLiteral("xx:xx; ") : QStringLiteral("09:99; "));
    setMaximumWidth(fontMetrics().horizontalAdvance(QStringLiteral("00:00")) + 24);
}

QString TTimeEditor::timeText() const
{
    return displayText();
}

void TTimeEditor::setTimeText(const QString &text)
{
    setText(text);
}

void TTimeEditor::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    // Another window or a menu taking the focus does not leave the editor.
    if (onLeave && event->reason() != Qt::ActiveWindowFocusReason && event->reason() != Qt::PopupFocusReason)
        onLeave();
}
