/*
 * Walks the visible widgets of a window and notes the texts in a language the rules forbid, and
 * the captions that do not fit, are cut off or lie over or under other controls. inspectWindow
 * collects the names a file dialog takes from the disk, checks the window's size and title, then
 * hands over to inspectVisible, which descends through the children and the sheets of stacks.
 * Texts go to checkText, and captions go to checkFits as well, which gets their geometry from
 * RoomOf. Findings gather in one list over all the windows inspected. Hidden widgets are skipped,
 * so a window must be shown first.
 */
#include "windowinspection.h"
#include "englishwords.h"

#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QCheckBox>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QUrl>
#include <QLineEdit>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QStyleOptionButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTextDocumentFragment>
#include <QToolButton>

namespace {

// Tables and trees hold data: a window shows its first rows, and so are its first rows looked at.
constexpr int RowsLooked = 50;
// A pixel of rounding between the font's measure and the style's drawing is not a cut.
constexpr int Slack = 1;

QString Name(const QWidget *w)
{
    const QString name = w->objectName();
    return name.isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : name;
}

QString PlainText(const QString &text)
{
    // Without this the tag names of rich text would be checked as if they were words on the
    // screen.
    return Qt::mightBeRichText(text) ? QTextDocumentFragment::fromHtml(text).toPlainText() : text;
}

// The width of a caption as drawn: mnemonics do not show, each line is measured on its own.
int TextWidth(const QFontMetrics &metrics, const QString &text)
{
    QString shown = text;
    // A doubled ampersand is drawn as one, so it is parked as a control character while the single
    // ones, the mnemonic marks, are removed: "Save && &Exit" is measured as "Save & Exit".
    shown.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    shown.remove(QLatin1Char('&'));
    shown.replace(QLatin1Char('\x01'), QLatin1Char('&'));
    int widest = 0;
    for (const QString &line : shown.split(QLatin1Char('\n')))
        widest = std::max(widest, metrics.horizontalAdvance(line));
    return widest;
}

// The part of the room that the text takes, by its alignment.
QRect AlignedTextRect(const QRect &room, int width, Qt::Alignment alignment)
{
    // Left is the default. In a room that starts at 10 and is 100 wide, a text of 40 starts at 10,
    // at 70 when aligned right and at 40 when centred.
    QRect text(room.left(), room.top(), width, room.height());
    if (alignment & Qt::AlignRight)
        text.moveRight(room.right());
    else if (alignment & Qt::AlignHCenter)
        text.moveLeft(room.left() + (room.width() - width) / 2);
    return text;
}

// The room a control gives its caption, and the part of it the caption takes.
struct CaptionRoom
{
    // Stays null for a kind of control RoomOf has no branch for; checkFits then has nothing to
    // check.
    QRect room; // in the control's coordinates
    // Width in pixels without any wrapping, with the icon or menu arrow that a button draws beside
    // its text.
    int needed = 0;
    Qt::Alignment alignment = Qt::AlignLeft;
    // Set for labels with word wrap only: their height decides whether they fit, not their width.
    bool wraps = false;
};

CaptionRoom RoomOf(QWidget *control, const QString &text)
{
    CaptionRoom r;
    const QFontMetrics metrics = control->fontMetrics();
    r.needed = TextWidth(metrics, text);
    if (auto *label = qobject_cast<QLabel *>(control)) {
        // A negative indent leaves the choice to QLabel and counts as none here. A margin of 2 and
        // an indent of 4 take 6 pixels off each side.
        const int inset = label->margin() + std::max(label->indent(), 0);
        r.room = label->contentsRect().adjusted(inset, 0, -inset, 0);
        r.alignment = label->alignment();
        r.wraps = label->wordWrap();
    } else if (auto *check = qobject_cast<QCheckBox *>(control)) {
        // The option carries the control's rectangle, state and font metrics, from which the style
        // works out the room left beside the check mark.
        QStyleOptionButton option;
        option.initFrom(check);
        option.text = check->text();
        r.room = check->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, check);
    } else if (auto *radio = qobject_cast<QRadioButton *>(control)) {
        QStyleOptionButton option;
        option.initFrom(radio);
        option.text = radio->text();
        r.room = radio->style()->subElementRect(QStyle::SE_RadioButtonContents, &option, radio);
    } else if (auto *push = qobject_cast<QPushButton *>(control)) {
        QStyleOptionButton option;
        option.initFrom(push);
        r.room = push->style()->subElementRect(QStyle::SE_PushButtonContents, &option, push);
        // The icon and a gap of 4 pixels share the room with the text: a caption of 60 beside an
        // icon of 16 needs 80.
        if (!push->icon().isNull())
            r.needed += push->iconSize().width() + 4;
        r.alignment = Qt::AlignHCenter;
    } else if (auto *tool = qobject_cast<QToolButton *>(control)) {
        r.room = tool->rect().adjusted(3, 0, -3, 0);
        if (!tool->icon().isNull() && tool->toolButtonStyle() == Qt::ToolButtonTextBesideIcon)
            r.needed += tool->iconSize().width() + 4;
        // In this popup mode the arrow has a section of its own beside the caption, so its width
        // is added to what is needed.
        if (tool->menu() && tool->popupMode() == QToolButton::MenuButtonPopup)
            r.needed += tool->style()->pixelMetric(QStyle::PM_MenuButtonIndicator, nullptr, tool);
        r.alignment = Qt::AlignHCenter;
    } else if (auto *box = qobject_cast<QGroupBox *>(control)) {
        r.room = box->rect().adjusted(8, 0, -8, 0);
        // The title takes only the top line of the box. With the full height, sibling controls
        // laid over the body of the box would count as covering the title.
        r.room.setHeight(metrics.height());
        r.alignment = box->alignment();
    }
    return r;
}

} // namespace

bool HasChinese(const QString &text)
{
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        // The first range also holds kana and CJK punctuation, and the last one the full-width
        // forms, so a full-width comma (U+FF0C) is enough for a hit.
        if ((u >= 0x2E80 && u <= 0x9FFF) || (u >= 0xF900 && u <= 0xFAFF) || (u >= 0xFF00 && u <= 0xFFEF))
            return true;
    }
    return false;
}

void WindowInspector::finding(const QString &text)
{
    // The same text can turn up in many rows or on a second look at a window; it is reported once,
    // at the place in the list where it was first met.
    if (!m_findings.contains(text))
        m_findings << text;
}

void WindowInspector::checkText(const QString &text, const QString &where)
{
    if (text.trimmed().isEmpty())
        return;
    // Blank texts are not counted, and a text met twice counts twice.
    ++m_texts;
    if (m_rules.forbidChinese && HasChinese(text))
        finding(QStringLiteral("%1: Chinese text \"%2\"").arg(where, text.simplified()));
    // Inside a control the rules name as holding format names, English is allowed; the check for
    // Chinese above still applies there.
    if (m_rules.forbidEnglish && !m_inFormatNames) {
        QStringList words = EnglishWords(text);
        // Words from the disk and the rules' data words are no findings, whatever their case. The
        // collected set holds lower case only, hence toLower: with "readme" collected, "README"
        // passes.
        words.removeIf([this](const QString &w) {
            return m_fileSystemWords.contains(w.toLower()) || m_rules.dataWords.contains(w, Qt::CaseInsensitive);
        });
        if (!words.isEmpty())
            finding(QStringLiteral("%1: English word \"%2\" in \"%3\"")
                        .arg(where, words.join(QStringLiteral("\", \"")), text.simplified()));
    }
}

// The words of the names a file dialog shows from the disk: the folder, its path, its entries (and the
// types named after their suffixes), the places of its side bar.
void WindowInspector::collectFileSystemWords(QWidget *window)
{
    // Emptied for each window, so that the names in one file dialog do not excuse the same words
    // in the next window.
    m_fileSystemWords.clear();
    auto *dialog = qobject_cast<QFileDialog *>(window);
    if (!dialog)
        return;
    const QDir folder = dialog->directory();
    QStringList names = folder.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    names << folder.absolutePath() << QDir::homePath();
    for (const QUrl &url : dialog->sidebarUrls())
        names << url.toLocalFile();
    // A word begins with a letter and may go on with digits: "backup2.tar.gz" gives backup2, tar
    // and gz.
    static const QRegularExpression word(QStringLiteral("[A-Za-z][A-Za-z0-9]*"));
    for (const QString &name : names)
        for (const QRegularExpressionMatch &m : word.globalMatch(name))
            m_fileSystemWords.insert(m.captured().toLower());
}

// Looks first at the control's own room, then climbs from parent to parent, comparing the drawn
// caption with the siblings at each level and with the parent's edges. The first problem ends the
// check, so one call adds one finding at most.
void WindowInspector::checkFits(QWidget *control, const QString &text, const QString &where)
{
    const CaptionRoom r = RoomOf(control, text);
    if (r.room.isNull())
        return;
    if (r.wraps) {
        // The cast holds because RoomOf sets wraps for labels only. A wrapped caption may use more
        // lines, so the height it needs at the present width is compared.
        const int height = static_cast<QLabel *>(control)->heightForWidth(control->width());
        if (height > control->height() + Slack)
            finding(QStringLiteral("%1: \"%2\" needs %3 px of height, has %4")
                        .arg(where, text.simplified())
                        .arg(height)
                        .arg(control->height()));
        return;
    }
    // With the slack of 1, a caption of 81 pixels in a room of 80 passes and one of 82 is a
    // finding.
    if (r.needed > r.room.width() + Slack) {
        finding(QStringLiteral("%1: \"%2\" needs %3 px, has %4").arg(where, text.simplified()).arg(r.needed).arg(r.room.width()));
        return;
    }
    // The caption as drawn, cut by the edges of the controls around it (a scrolled area's content may
    // lie outside its view) and covered by the controls stacked above it.
    const QRect drawn = AlignedTextRect(r.room, r.needed, r.alignment);
    // At the start of each round, visible is what remains of the caption in the coordinates of
    // child; adding the child's position turns it into the parent's coordinates. The climb ends at
    // the window.
    QWidget *child = control;
    QRect visible = drawn;
    for (QWidget *parent = control->parentWidget(); parent && !child->isWindow(); parent = parent->parentWidget()) {
        const QRect inParent = visible.translated(child->pos());
        // Qt keeps child widgets in stacking order, the lowest first: those before child lie
        // beneath it, those after it above.
        const QList<QObject *> &siblings = parent->children();
        // An input control beneath the caption: the text is drawn over the box.
        for (qsizetype i = 0; i < siblings.indexOf(child); ++i) {
            auto *below = qobject_cast<QWidget *>(siblings.at(i));
            // A child that is no widget, such as a layout, gives null here. The casts pass null
            // on, input becomes false and below is not used.
            const bool input = qobject_cast<QComboBox *>(below) || qobject_cast<QLineEdit *>(below)
                               || qobject_cast<QAbstractSpinBox *>(below) || qobject_cast<QAbstractButton *>(below)
                               || qobject_cast<QAbstractItemView *>(below);
            const QRect overlap = input && below->isVisible() ? below->geometry() & inParent : QRect();
            // An overlap counts only when it is more than 2 pixels both ways: 30x2 passes, 30x3 is
            // a finding.
            if (overlap.width() > 2 && overlap.height() > 2) {
                finding(QStringLiteral("%1: \"%2\" is drawn over %3").arg(where, text.simplified(), Name(below)));
                return;
            }
        }
        for (qsizetype i = siblings.indexOf(child) + 1; i < siblings.size(); ++i) {
            auto *above = qobject_cast<QWidget *>(siblings.at(i));
            if (!above || !above->isVisible() || above->isWindow())
                continue;
            // A label without a background hides only its own text.
            QRect cover = above->geometry();
            if (auto *label = qobject_cast<QLabel *>(above); label && !label->autoFillBackground() && label->pixmap().isNull()) {
                const QString aboveText = PlainText(label->text());
                const CaptionRoom room = RoomOf(label, aboveText);
                // A label without text covers nothing. Otherwise its caption's rectangle, which is
                // in the label's own coordinates, is moved into the parent's to be compared with
                // inParent.
                cover = aboveText.trimmed().isEmpty()
                            ? QRect()
                            : AlignedTextRect(room.room, room.needed, room.alignment).translated(label->pos());
            }
            const QRect covered = cover & inParent;
            if (covered.width() > 2 && covered.height() > 2) {
                finding(QStringLiteral("%1: \"%2\" is covered by %3").arg(where, text.simplified(), Name(above)));
                return;
            }
        }
        // When the parent is the viewport of a scroll area the climb stops before the edge check,
        // since what lies outside can be scrolled into view.
        if (qobject_cast<QAbstractScrollArea *>(parent->parentWidget())
            && static_cast<QAbstractScrollArea *>(parent->parentWidget())->viewport() == parent)
            return;
        visible = inParent & parent->rect();
        // Measured against the full drawn width, so that cuts by several parents add up. Of a
        // caption 80 wide, 79 left passes and 78 is a finding.
        if (visible.width() + Slack < drawn.width()) {
            finding(QStringLiteral("%1: \"%2\" is cut by the edge of %3").arg(where, text.simplified(), Name(parent)));
            return;
        }
        child = parent;
    }
}

void WindowInspector::checkHeaders(QWidget *widget, const QString &where)
{
    // The unchecked cast relies on the caller: inspectVisible passes only widgets it has found to
    // be a QHeaderView.
    auto *header = static_cast<QHeaderView *>(widget);
    if (header->orientation() != Qt::Horizontal || !header->model())
        return;
    // The margin stands on both sides of the text: with a margin of 4, a text of 50 needs 58, and
    // more when the section shows the sort arrow.
    const int margin = 2 * header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
    const QFontMetrics metrics = header->fontMetrics();
    for (int section = 0; section < header->count(); ++section) {
        if (header->isSectionHidden(section) || header->sectionSize(section) == 0)
            continue;
        const QString text = header->model()->headerData(section, Qt::Horizontal, Qt::DisplayRole).toString();
        checkText(text, where);
        int needed = TextWidth(metrics, text) + margin;
        if (header->isSortIndicatorShown() && header->sortIndicatorSection() == section)
            needed += header->style()->pixelMetric(QStyle::PM_HeaderMarkSize, nullptr, header);
        if (!text.isEmpty() && needed > header->sectionSize(section) + Slack)
            finding(QStringLiteral("%1: header \"%2\" needs %3 px, has %4")
                        .arg(where, text.simplified())
                        .arg(needed)
                        .arg(header->sectionSize(section)));
    }
}

void WindowInspector::inspectWindow(QWidget *window, const QString &where)
{
    ++m_windows;
    // Has to come before the first checkText, which looks these words up; the window's title is
    // already such a text.
    collectFileSystemWords(window);
    // The frame counts too, where the platform gives the window one. A window exactly as large as
    // the screen passes.
    const QSize size = window->frameGeometry().size();
    if (size.width() > m_rules.screen.width() || size.height() > m_rules.screen.height())
        finding(QStringLiteral("%1: the window is %2x%3, larger than the screen %4x%5")
                    .arg(where)
                    .arg(size.width())
                    .arg(size.height())
                    .arg(m_rules.screen.width())
                    .arg(m_rules.screen.height()));
    checkText(window->windowTitle(), where + QStringLiteral(": title"));
    inspectVisible(window, where);
}

void WindowInspector::inspectMenu(QMenu *menu, const QString &where)
{
    // The actions are read without opening the menu. Only their texts are checked, as a menu makes
    // itself wide enough for its entries.
    for (QAction *action : menu->actions()) {
        if (action->isSeparator() || !action->isVisible())
            continue;
        checkText(action->text(), where);
        if (action->menu())
            inspectMenu(action->menu(), where);
    }
}

void WindowInspector::inspectControls(QWidget *root, const QString &where)
{
    // No window is counted and no names are collected here, so the words of the window inspected
    // last stay in force.
    inspectVisible(root, where);
}

void WindowInspector::inspectVisible(QWidget *w, const QString &where)
{
    if (!w->isVisible())
        return;
    const QString at = where + QStringLiteral(": ") + Name(w);
    // Only the outermost control with format names raises the flag. One nested in it finds the
    // flag set and leaves it alone, so it does not fall too early.
    const bool formatNames = m_rules.formatNameControls.contains(w->objectName()) && !m_inFormatNames;
    if (formatNames)
        m_inFormatNames = true;
    // The branch for stacks returns early; the guard lowers the flag on that way out as well.
    const auto leave = qScopeGuard([this, formatNames] {
        if (formatNames)
            m_inFormatNames = false;
    });
    if (auto *label = qobject_cast<QLabel *>(w); label && label->pixmap().isNull() && !label->movie()) {
        // Rich text is checked for its words but not for its fit, because TextWidth measures in
        // the label's one font and knows nothing of markup.
        const QString text = PlainText(label->text());
        checkText(text, at);
        if (!text.trimmed().isEmpty() && !Qt::mightBeRichText(label->text()))
            checkFits(label, text, at);
    } else if (auto *button = qobject_cast<QAbstractButton *>(w)) {
        checkText(button->text(), at);
        if (!button->text().trimmed().isEmpty())
            checkFits(button, button->text(), at);
        QMenu *menu = nullptr;
        if (auto *tool = qobject_cast<QToolButton *>(button))
            menu = tool->menu();
        else if (auto *push = qobject_cast<QPushButton *>(button))
            menu = push->menu();
        if (menu)
            inspectMenu(menu, at + QStringLiteral(" menu"));
    } else if (auto *box = qobject_cast<QGroupBox *>(w)) {
        checkText(box->title(), at);
        if (!box->title().isEmpty())
            checkFits(box, box->title(), at);
    } else if (auto *combo = qobject_cast<QComboBox *>(w)) {
        // Every entry is read, not just the current one, since the opened list shows them.
        for (int i = 0; i < combo->count(); ++i)
            checkText(combo->itemText(i), at);
    } else if (auto *bar = qobject_cast<QTabBar *>(w)) {
        for (int i = 0; i < bar->count(); ++i)
            if (bar->isTabVisible(i))
                checkText(bar->tabText(i), at);
    } else if (qobject_cast<QHeaderView *>(w)) {
        // A header is itself an item view, so it is asked for before the views; their branch would
        // read its model as data rows.
        checkHeaders(w, at);
    } else if (auto *view = qobject_cast<QAbstractItemView *>(w); view && view->model()) {
        // Data rows, and a tree's first level of children.
        const QAbstractItemModel *model = view->model();
        // Reads at most 50 rows under the given parent, in all columns. With the children of the
        // first 50 rows that makes 2550 rows at most.
        const auto rows = [&](const QModelIndex &parent) {
            for (int row = 0; row < std::min(model->rowCount(parent), RowsLooked); ++row)
                for (int column = 0; column < model->columnCount(parent); ++column)
                    checkText(model->index(row, column, parent).data().toString(), at);
        };
        rows(view->rootIndex());
        // By Qt's convention children hang on column 0.
        for (int row = 0; row < std::min(model->rowCount(view->rootIndex()), RowsLooked); ++row)
            rows(model->index(row, 0, view->rootIndex()));
    }

    // Each sheet of a stack in turn (the work area of the main window excepted: its pages are
    // looked at one by one as the ribbon brings them).
    if (auto *stack = qobject_cast<QStackedWidget *>(w); stack && stack->count() > 1 && w->objectName() != "WorkArea") {
        // A tab widget keeps its sheets in a stack of its own, with the same indexes. It is
        // switched through the tab widget then, so that the tab bar follows; a plain stack gives
        // null here.
        auto *tabs = qobject_cast<QTabWidget *>(stack->parentWidget());
        const int shown = stack->currentIndex();
        for (int i = 0; i < stack->count(); ++i) {
            if (tabs && !tabs->isTabVisible(i))
                continue;
            tabs ? tabs->setCurrentIndex(i) : stack->setCurrentIndex(i);
            // Lets the new sheet be laid out before its geometry is measured.
            QApplication::processEvents();
            inspectVisible(stack->widget(i), where);
        }
        // Puts back the sheet that was shown before the walk.
        tabs ? tabs->setCurrentIndex(shown) : stack->setCurrentIndex(shown);
        QApplication::processEvents();
        // The sheets are the stack's children and have been looked at; going on would visit the
        // current one again.
        return;
    }
    // A control that a later sibling covers whole (a page docked beneath another) is not seen.
    const QList<QObject *> &children = w->children();
    for (qsizetype i = 0; i < children.size(); ++i) {
        auto *widget = qobject_cast<QWidget *>(children.at(i));
        // A child that is a window of its own, such as a dialog, is not drawn within this widget.
        if (!widget || widget->isWindow())
            continue;
        bool hidden = false;
        for (qsizetype j = i + 1; j < children.size() && !hidden; ++j) {
            auto *above = qobject_cast<QWidget *>(children.at(j));
            // Only later siblings lie above, and one of them alone must contain the whole
            // rectangle. Both geometries are in the coordinates of w.
            hidden = above && above->isVisible() && !above->isWindow() && above->geometry().contains(widget->geometry());
        }
        if (!hidden)
            inspectVisible(widget, where);
    }
}
