#pragma once
#include <QScrollArea>
#include <QVector>

class QHBoxLayout;
class QToolButton;

// One tab's bars on the ribbon. When they do not fit the width, bars collapse from the right, each to
// a drop-down button whose menu holds the bar itself, its commands and editors as they are, as
// ribbons do. Only a window too narrow for even the collapsed bars scrolls.
class TRibbonPanel : public QScrollArea
{
public:
    explicit TRibbonPanel(QWidget *parent = nullptr);

    // A bar in ribbon order, with the button that stands for it when collapsed (its caption and
    // picture are the caller's).
    void addBar(QWidget *bar, QToolButton *collapsed);
    // A bar the operator may not see takes no room, collapsed or not.
    void setBarShown(QWidget *bar, bool shown);
    bool isCollapsed(const QWidget *bar) const;
    QToolButton *collapsedButton(const QWidget *bar) const;
    // Collapses as few bars as the width allows; called on every resize and whenever a bar's
    // content, caption or visibility changed.
    void fit();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    struct Slot
    {
        QWidget *bar = nullptr;
        QToolButton *button = nullptr;
        QWidget *place = nullptr;  // in the row: holds the bar, or the button while collapsed
        QWidget *holder = nullptr; // in the button's menu: holds the bar while collapsed
        bool shown = true;
        bool collapsed = false;
    };
    const Slot *slotOf(const QWidget *bar) const;
    void setCollapsed(Slot &slot, bool collapsed);

    QWidget *m_row = nullptr;
    QHBoxLayout *m_layout = nullptr;
    QVector<Slot> m_slots;
};
