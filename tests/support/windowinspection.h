#pragma once
// Looks at a window as the operator sees it and lists what is wrong with it: Chinese in a window that
// must speak another language, English in a window that must speak Chinese, a top-level window larger than the smallest supported screen, and a
// caption (button, label, group box, grid header) wider than the room it has, whether the control is
// too narrow, cut by its parent's edge or covered by a control above it. Tab sheets and stacked pages
// of the window are each brought to the front and looked at in turn.
#include <QSet>
#include <QSize>
#include <QString>
#include <QStringList>

class QMenu;
class QWidget;

struct InspectionRules
{
    // The program speaks a language that has no Chinese characters: any in a text the window shows
    // is a finding (titles, captions, headers, combo, menu and list items, grid cells).
    bool forbidChinese = true;
    // The program speaks Chinese: an English word in a text the window shows is a finding (product
    // names, abbreviations and units excepted, see EnglishWords). In a file dialog the names of the
    // files and folders it shows are data, not the dialog's texts.
    bool forbidEnglish = false;
    // Words of data the windows show (an operator's name, the names of the language files): names,
    // not the program's words. Compared without regard to case.
    QStringList dataWords;
    // Controls whose texts are the names of the report format (property names, data sources, bands):
    // written as a template file writes them, in every language.
    QStringList formatNameControls;
    QSize screen{1366, 768};
};

class WindowInspector
{
public:
    explicit WindowInspector(InspectionRules rules) : m_rules(rules) {}

    // One top-level window: its size, then each of its texts. where names the window in findings.
    void inspectWindow(QWidget *window, const QString &where);
    // The controls below root only (a page of the main window), without the size of the window.
    void inspectControls(QWidget *root, const QString &where);
    // The items of a menu and of its submenus.
    void inspectMenu(QMenu *menu, const QString &where);

    const QStringList &findings() const { return m_findings; }
    int windowsOpened() const { return m_windows; }
    int textsChecked() const { return m_texts; }

private:
    void inspectVisible(QWidget *root, const QString &where);
    void checkText(const QString &text, const QString &where);
    void checkFits(QWidget *control, const QString &text, const QString &where);
    void checkHeaders(QWidget *view, const QString &where);
    void finding(const QString &text);
    void collectFileSystemWords(QWidget *window);

    InspectionRules m_rules;
    QStringList m_findings;
    int m_windows = 0;
    int m_texts = 0;
    QSet<QString> m_fileSystemWords; // lower case, of the window looked at
    bool m_inFormatNames = false;
};

// Whether the text holds a CJK character (ideographs, kana, CJK punctuation, full-width forms).
bool HasChinese(const QString &text);
