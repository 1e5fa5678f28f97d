#pragma once
#include <QHash>
#include <QStringList>
#include <QWidget>

class QComboBox;
class QTabBar;
class QToolButton;
class TRibbonModel;
class TRibbonPanel;

// The ribbon's widgets as the model declares them: the tab row (home and language buttons, the tabs,
// the language list) over one panel of bars per tab. It shows what the model grants and speaks the
// program's language; what its commands do is the frame's business.
class TRibbonArea : public QWidget
{
public:
    // shellBar: the bar whose small commands stack three to a column, as a ribbon group shows them.
    TRibbonArea(const TRibbonModel &model, const QString &shellBar, QWidget *parent = nullptr);

    QTabBar *tabs() const { return m_tabs; }
    QComboBox *languageBox() const { return m_language; }
    QToolButton *homeButton() const { return m_home; }
    QToolButton *languageButton() const { return m_languageButton; }
    // The tab's internal name at a position of the tab row.
    QString tabAt(int index) const;

    // A command's button, or an editor's field; null for a name the ribbon does not hold.
    QToolButton *commandButton(const QString &name) const;
    QWidget *item(const QString &name) const { return m_items.value(name); }
    const QHash<QString, QWidget *> &items() const { return m_items; }
    QWidget *bar(const QString &name) const { return m_bars.value(name); }
    TRibbonPanel *panel(const QString &tab) const { return m_panels.value(tab); }

    // Tabs, bars and items shown as the model says now.
    void applyVisibility();
    // Tab, bar and item captions and hints from the language file (the items' captions themselves
    // come from the form's translation).
    void translate();
    // Items that show a page stay pressed while it is in front.
    void release(const QStringList &names);
    void press(const QString &name);

protected:
    bool event(QEvent *event) override;

private:
    QWidget *buildBar(const QString &bar, const QStringList &items);
    QWidget *buildItem(const QString &name);

    const TRibbonModel &m_model;
    QString m_shellBar;
    QTabBar *m_tabs = nullptr;
    QComboBox *m_language = nullptr;
    QToolButton *m_home = nullptr;
    QToolButton *m_languageButton = nullptr;
    QHash<QString, QWidget *> m_items;
    QHash<QString, QWidget *> m_itemRows; // what the bar holds: the button, or the editor with its caption
    QHash<QString, QWidget *> m_bars;
    QHash<QString, TRibbonPanel *> m_panels; // the ribbon's panel of each tab
};
