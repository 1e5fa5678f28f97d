#pragma once
#include <QDialog>
#include <QPoint>

class QLabel;
class QPushButton;
class QKeyEvent;

// The frame every dialog of the program shares: no system frame, a 30-pixel caption bar across the
// top (the stretched picture I_Caption, the centred caption L_Caption and, where the dialog can be
// closed from the bar, the close picture I_Caption2), and one-pixel edges down the sides and along the
// bottom. The form sees key presses before its controls (FormKeyDown), and dragging the caption bar
// moves the window.
class TCaptionDialog : public QDialog
{
    Q_OBJECT
public:
    // name: the form's name, which is also its section in the language file.
    TCaptionDialog(const QString &name, const QString &caption, const QSize &clientSize, bool closeFromBar,
                   QWidget *parent = nullptr);

    QWidget *Panel1 = nullptr;
    QLabel *I_Caption = nullptr;
    QLabel *L_Caption = nullptr;
    QLabel *I_Caption2 = nullptr; // null when the bar has no close picture

    // Dialogs opened over the main window centre over it; the others centre on the screen.
    void SetCentredOnScreen(bool onScreen) { m_centreOnScreen = onScreen; }

protected:
    // A named button or label of the form at its place.
    QPushButton *AddButton(const QString &name, const QString &caption, const QRect &geometry);
    QLabel *AddLabel(const QString &name, const QString &caption, const QPoint &at);

    // Key presses of the form and all its controls come here first; return true to swallow the key.
    virtual bool FormKeyDown(QKeyEvent *event);
    // What the dialog does on each showing after the base has laid out the bar (translation,
    // caption bar, sizes).
    virtual void FormShow();

    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void WatchControls();
    void LayoutFrame();
    void Centre();

    QWidget *m_leftEdge = nullptr;
    QWidget *m_rightEdge = nullptr;
    QWidget *m_bottomEdge = nullptr;
    bool m_centreOnScreen = false;
    bool m_dragging = false;
    QPoint m_dragOffset;
};
