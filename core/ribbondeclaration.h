#pragma once
// The ribbon said once: its tabs in order, its bars with their items, the items outside any bar and
// the quick-access buttons, each item with its built-in caption, its icon and the right that shows
// it. The ribbon model (TRibbonModel::Standard), the captions (core/ui/ribboncaptions.h), the icons
// (core/ui/standardicons.h) and the rights (core/operatorrights.h) are all read from here, so a new
// item is one row. The language files translate a caption by "<name>.Caption" in [FrmMain].
#include <QString>
#include <QVector>

// The right that shows an item: bit `bit` of rights word `word`. Word 0: no right governs the item
// (an editor, a command every operator on the bar may use), it keeps the state it has.
struct TItemRight
{
    int word = 0;
    int bit = 0;
    // A sheet of a page that its area opens: judged only while the area is granted, otherwise the
    // page is out of reach anyway and the sheet keeps its state.
    bool onlyWithArea = false;
};

struct TRibbonItemDeclaration
{
    QString name;
    const char *caption = nullptr; // null: none of its own (an item outside the ribbon's bars)
    const char *icon = nullptr;    // freedesktop icon name; null: no icon (an editor)
    TItemRight right;
    // False: a command this edition does not offer from the ribbon, whatever the words say (its right
    // still decides where the command is reached otherwise).
    bool offered = true;
};

struct TRibbonBarDeclaration
{
    QString bar;
    QString tab;
    const char *caption; // shown when the bar collapses to its drop-down button
    // The rights word whose bit 0 shows the bar and whose item bits show the items that name it; 0:
    // the bar follows a rule of its own in ApplyOperatorRights.
    int word;
    // The frame's own bar (the shell commands): the main window adds it, the rights leave it alone.
    bool frameOwn;
    QVector<TRibbonItemDeclaration> items;
};

struct TRibbonTabDeclaration
{
    QString tab;
    const char *caption;
};

struct TRibbonDeclaration
{
    QVector<TRibbonTabDeclaration> tabs; // in ribbon order
    QVector<TRibbonBarDeclaration> bars; // in ribbon order within each tab
    // Items outside any bar: the commands of the device menu and the sheets of the scheduling page.
    // Only their own right counts.
    QVector<TRibbonItemDeclaration> loose;
    QVector<TRibbonItemDeclaration> quickAccess; // the buttons left of the tabs
};

const TRibbonDeclaration &RibbonDeclaration();

// The declaration of a bar, a bar item, a loose item or a quick-access button by name; null when the
// ribbon has none.
const TRibbonBarDeclaration *FindRibbonBar(const QString &bar);
const TRibbonItemDeclaration *FindRibbonItem(const QString &name);
