#pragma once
// The masked time editor of every page that has time editors: five places "hh:mm" with a fixed colon.
// With free places (the time slots, the download times) an empty editor reads "  :  "; with digit
// places (the door-access times) only digits can be typed and the hour's first digit may stay blank.
// The text is read as it stands, blanks included, and checked where it is used.
#include <QLineEdit>
#include <functional>

class TTimeEditor : public QLineEdit
{
public:
    enum class Places { Free, Digits };

    explicit TTimeEditor(const char *name, Places places = Places::Free, QWidget *parent = nullptr);

    // The five characters as shown, blanks where nothing was typed ("  :  " when empty).
    QString timeText() const;
    // A stored time, "08:30"; an empty text empties the editor.
    void setTimeText(const QString &text);

    // Called when the focus leaves the editor, whether or not the text changed (the form's OnExit).
    std::function<void()> onLeave;

protected:
    void focusOutEvent(QFocusEvent *event) override;
};
