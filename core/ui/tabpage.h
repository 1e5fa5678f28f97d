#pragma once
// A work area of the main window. Each ribbon tab shows one or more pages; a page with a showButton is
// brought to the front by that ribbon item (the settings and data tabs switch pages this way), a page
// without one is the tab's only work area. The main window builds its work area from the registered
// pages: it creates each page once, wires the ribbon items the page handles, tells it when it is shown,
// hidden or translated and when the operator's rights change. Pages live in the window target of their
// folder (<folder>/ui/) on top of that folder's headless library.
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVector>
#include <QWidget>
#include <functional>
#include <memory>

class DashboardBridge;
class OperatorInterface;
class TRibbonModel;
class TDM;

// The device selection that other pages borrow, offered by the page that owns it (the device page):
// the operator ticks terminals there and a batch operation (DeviceOperation) runs over them, for the
// employees named (the operations on selected employees; empty for the others); false when he
// cancelled.
class TTerminalSelection
{
public:
    virtual bool SelectTerminalsAndRun(int operation, const QStringList &employeeIds = {}) = 0;

protected:
    ~TTerminalSelection() = default;
};

// What the frame (the main window) does for its pages. The main window implements it; pages shown
// on their own get a frame that does nothing (see TTabPage::frame).
class TFrameServices
{
public:
    // Ends the program in order (the window's state saved first), as a restored database requires.
    virtual void endProgram() = 0;
    // The logged-in operator's rights or departments were changed by a page: the window applies them
    // at once (ribbon, pages, department pickers).
    virtual void operatorChanged() = 0;
    // Moves the device library to another TCP port (false: it cannot listen there and keeps its port).
    virtual bool changeLibraryPort(int port) = 0;
    // The device selection of whichever page offers it; null when none does.
    virtual TTerminalSelection *terminalSelection() = 0;
    // The ribbon's own editors and buttons by item name (the dates, department pickers and fields a
    // page reads its filter from); null for an unknown name.
    virtual QWidget *ribbonItem(const QString &item) = 0;

protected:
    ~TFrameServices() = default;
};

// What a page is given when it is created: the database module, the one operator interface of the
// window (questions, files, progress), the ribbon model (the operator's rights as they apply), the
// frame's services and the dashboard bridge (the web pages of the overview and the terminals).
struct TPageContext
{
    TDM *dm = nullptr;
    OperatorInterface *op = nullptr;
    const TRibbonModel *ribbon = nullptr;
    // The window's mark that the department pickers must be rebuilt (set after a department change).
    bool *editedDeptFlag = nullptr;
    TFrameServices *frame = nullptr;
    DashboardBridge *dashboard = nullptr;
};

class TTabPage : public QWidget
{
public:
    explicit TTabPage(const TPageContext &context, QWidget *parent = nullptr) : QWidget(parent), m_context(context) {}

    // The ribbon items this page handles, by item name (see core/tabids.h for the tab and bar
    // names). The main window connects each to the item's ribbon button. Commands that live in the
    // page itself (its menus, its own controls) the page connects there and does not list here.
    virtual QHash<QString, std::function<void()>> ribbonHandlers() { return {}; }
    // The page comes to the front / leaves it.
    virtual void pageShown() {}
    virtual void pageHidden() {}
    // The language was switched: retranslate captions that are not read from the form's own texts.
    virtual void retranslate() {}
    // The operator (or the operator's rights) changed: hide or disable what may no longer be used.
    virtual void rightsChanged() {}
    // An operator logged in (the database is open by then), or the departments or the operator's share
    // of them changed. Department trees, employee and operator lists that a page read for the operator
    // before, or before there was a database, are out of date: the page reads them again at its next
    // show. Pages are made before the database is opened and before anybody logs in, so they read no
    // such data when they are made.
    virtual void operatorDataChanged() {}

protected:
    const TPageContext &context() const { return m_context; }
    // The frame's services; without a frame (a page made on its own) one that ends nothing, moves no
    // port, offers no device selection and has no ribbon items.
    TFrameServices &frame() const
    {
        struct NoFrame final : TFrameServices
        {
            void endProgram() override {}
            void operatorChanged() override {}
            bool changeLibraryPort(int) override { return true; }
            TTerminalSelection *terminalSelection() override { return nullptr; }
            QWidget *ribbonItem(const QString &) override { return nullptr; }
        };
        static NoFrame none;
        return m_context.frame ? *m_context.frame : none;
    }

private:
    TPageContext m_context;
};

// The device selection as the headless page logic takes it: empty when no page offers one.
inline std::function<bool(int operation)> SelectionOf(TFrameServices &frame)
{
    TTerminalSelection *selection = frame.terminalSelection();
    if (!selection)
        return {};
    return [selection](int operation) { return selection->SelectTerminalsAndRun(operation); };
}

// One registered page: the tab it belongs to, the ribbon item that brings it to the front (empty: the
// tab's own page, shown when the tab is chosen), its object name and how it is made. A tab without a
// page of its own shows the shell's home page until one of its items brings a page.
struct TTabPageEntry
{
    QString tab;
    QString showButton;
    QString objectName;
    std::function<TTabPage *(const TPageContext &)> create;
};

// The one way a page is declared: its tab, the ribbon item that brings it to the front (empty: the
// tab's own page), its object name and its class, or the function that makes it where the class is
// private to its file. The item's caption, icon and right are declared with the ribbon
// (core/ribbondeclaration.h).
template <class Page> TTabPageEntry PageEntry(const QString &tab, const QString &showButton, const QString &objectName)
{
    return {tab, showButton, objectName, [](const TPageContext &context) -> TTabPage * { return new Page(context); }};
}
inline TTabPageEntry PageEntry(const QString &tab, const QString &showButton, const QString &objectName,
                               TTabPage *(*create)(const TPageContext &))
{
    return {tab, showButton, objectName, create};
}

class TPageRegistry
{
public:
    void add(TTabPageEntry entry) { m_entries.push_back(std::move(entry)); }
    const QVector<TTabPageEntry> &entries() const { return m_entries; }
    QVector<TTabPageEntry> pagesOfTab(const QString &tab) const
    {
        QVector<TTabPageEntry> found;
        for (const TTabPageEntry &entry : m_entries)
            if (entry.tab == tab)
                found.push_back(entry);
        return found;
    }

private:
    QVector<TTabPageEntry> m_entries;
};
