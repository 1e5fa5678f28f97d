#pragma once
#include <QColor>
#include <QSizeF>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

// A report definition: a page and its bands, each band holding positioned text objects whose texts
// carry bracketed expressions ("[Ucode]", "[SUM(Worktime)]"). Lengths are millimetres, font sizes
// points. The definition is plain data; TemplateFormat reads and writes it as a file.

class TTextTemplate; // a text with its bracketed expressions compiled (reportexpression.h)
class TExpression;

enum class HAlign { Left, Center, Right };
enum class VAlign { Top, Center, Bottom };

// Frame lines of an object.
enum FrameLine : unsigned { FrameNone = 0, FrameLeft = 1, FrameTop = 2, FrameRight = 4, FrameBottom = 8, FrameAll = 15 };

struct TReportFont
{
    QString Family; // empty: the report's default family
    double Size = 9;
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;
};

struct TReportObject
{
    QString Name;
    double X = 0, Y = 0, Width = 0, Height = 0;
    QString Text;
    TReportFont Font;
    HAlign Align = HAlign::Left;
    VAlign VerticalAlign = VAlign::Center;
    unsigned Frame = FrameNone;
    double FrameWidth = 0.2;
    std::optional<QColor> Fill;
    QColor Color = Qt::black;
    QString Format;        // a printf-style number format: "%2.2f", "%d", "%8.1f"
    bool HideZero = false; // a value of 0 is shown as nothing
    bool WordWrap = false;
    bool Stretch = false; // grows with its text; the band grows with it

    // Filled by Compile(): the text split into literal parts and expressions.
    std::shared_ptr<const TTextTemplate> Compiled;
};

struct TReportBand
{
    double Height = 0;
    std::vector<TReportObject> Objects;
};

// One grouping level. Groups nest in list order: the first is the outermost.
struct TReportGroup
{
    QString Condition;         // an expression; a new group starts where its value changes
    bool NewPage = false;      // each group after the first starts on a new page
    bool RepeatHeader = false; // the header is printed again at the top of each page or column
    std::optional<TReportBand> Header;
    std::optional<TReportBand> Footer;

    std::shared_ptr<TExpression> CompiledCondition; // filled by Compile()
};

enum class PageOrientation { Portrait, Landscape };

struct TReportPage
{
    QString SizeName = QStringLiteral("A4"); // A3, A4, A5, B5, Letter, Legal, or "Custom" with Size
    QSizeF Size;                             // portrait width and height, mm, for "Custom"
    PageOrientation Orientation = PageOrientation::Portrait;
    double MarginLeft = 10, MarginTop = 10, MarginRight = 10, MarginBottom = 10;
    int Columns = 1;
    double ColumnGap = 0;

    // The page's width and height in mm as it is printed (orientation applied).
    QSizeF PrintedSize() const;
};

struct TReportTemplate
{
    static constexpr int FormatVersion = 1;

    QString Name;
    QString DataSet; // the table the report reads; informative for the built-ins
    QString DefaultFont = QStringLiteral("Sans Serif");
    TReportPage Page;
    std::optional<TReportBand> Title;
    std::optional<TReportBand> PageHeader;
    std::vector<TReportGroup> Groups;
    std::optional<TReportBand> Data;
    std::optional<TReportBand> Summary;
    std::optional<TReportBand> PageFooter;

    // Every band in a fixed order (title, page header, group headers, data, group footers, summary,
    // page footer), for walks over all objects.
    std::vector<TReportBand *> AllBands();
    std::vector<const TReportBand *> AllBands() const;
    // The first object of that name (case-insensitive) in any band, or null.
    TReportObject *FindObject(const QString &name);

    // Compiles every object's text and the group conditions. False with a message naming the object
    // when an expression does not parse.
    bool Compile(QString *error);
};
