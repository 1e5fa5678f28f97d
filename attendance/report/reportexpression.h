#pragma once
#include <QHash>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

// The expressions inside the brackets of a report text. No scripting: names, numbers, 'quoted'
// texts, + - * / and parentheses, the aggregates SUM(expr) and COUNT() over the rows of the current
// group (or of the whole report outside a group), ROUND(x) and ROUND(x, digits) with halves to the
// even neighbour, and the functions the report's host registers. A name is, in this order: a
// variable the host answers, a field of the report's rows, or one of the system variables Page,
// TotalPages, Date, Time and Line; any other name is empty. Names compare without regard to case.

struct TReportValue
{
    enum class Kind { Empty, Number, Text, Boolean };
    Kind Type = Kind::Empty;
    double Number = 0;
    QString Text;

    static TReportValue FromNumber(double v) { return {Kind::Number, v, {}}; }
    static TReportValue FromText(const QString &t) { return {Kind::Text, 0, t}; }
    static TReportValue FromBool(bool b) { return {Kind::Boolean, b ? 1.0 : 0.0, {}}; }

    bool IsNumeric() const { return Type == Kind::Number || Type == Kind::Boolean; }
    // A number for arithmetic: texts that read as numbers count, anything else is 0.
    double ToNumber() const;
    // As shown: numbers without trailing zeros, booleans 1 or 0.
    QString ToText() const;
};

// The rows a report reads: a table of values addressed by row and field.
class TReportData
{
public:
    virtual ~TReportData() = default;
    virtual int RowCount() const = 0;
    virtual int FieldIndex(const QString &name) const = 0; // case-insensitive; -1 when absent
    virtual TReportValue Value(int row, int field) const = 0;
};

// Where an expression is evaluated.
struct TEvalContext
{
    const TReportData *Data = nullptr;
    int Row = -1;                     // the current row, -1 outside the rows
    int RangeBegin = 0, RangeEnd = 0; // the rows the aggregates cover: [begin, end)
    int Page = 0;                     // 1-based
    int LineInGroup = 0;              // 1-based number of the row in its innermost group
};

// The variables a report's host answers (the value handler).
class TReportVariables
{
public:
    virtual ~TReportVariables() = default;
    // lowerName is the variable name in lower case.
    virtual bool Has(const QString &lowerName) const = 0;
    virtual TReportValue Value(const QString &lowerName, const TEvalContext &context) const = 0;
};

// Functions the host registers, by lower-case name.
using TReportFunction = std::function<TReportValue(const std::vector<TReportValue> &args)>;
using TReportFunctions = QHash<QString, TReportFunction>;

// Stands for the page count until the pages are known; replaced once layout is done.
inline const QString TotalPagesMark = QStringLiteral("\x01TotalPages\x01");

class TExpressionNode;

// One compiled expression. Names are bound to variables, fields or system values by Bind().
class TExpression
{
public:
    // Parses an expression; null with a message when it does not parse.
    static std::shared_ptr<TExpression> Parse(const QString &text, QString *error);
    ~TExpression();

    // Binds the names to the host's variables and functions and to the fields of the data. A call of a
    // function that is neither built in nor registered is an error.
    bool Bind(const TReportVariables *variables, const TReportFunctions *functions, const TReportData *data, QString *error);
    TReportValue Evaluate(const TEvalContext &context) const;
    bool UsesTotalPages() const;

private:
    TExpression() = default;
    std::unique_ptr<TExpressionNode> Root;
};

// A text with bracketed expressions: "Total: [SUM(Worktime)] h". "[[" stands for a "[".
class TTextTemplate
{
public:
    static std::shared_ptr<TTextTemplate> Parse(const QString &text, QString *error);

    bool Bind(const TReportVariables *variables, const TReportFunctions *functions, const TReportData *data,
              QString *error) const;
    // The text with each expression's value formatted: numbers through `format` when one is given,
    // a numeric 0 as nothing when hideZero is set.
    QString Evaluate(const TEvalContext &context, const QString &format, bool hideZero) const;
    bool IsConstant() const { return Expressions.empty(); }
    bool UsesTotalPages() const;

private:
    struct Part
    {
        QString Literal;
        std::shared_ptr<TExpression> Expression; // null for a literal part
    };
    std::vector<Part> Parts;
    std::vector<std::shared_ptr<TExpression>> Expressions;
};

// A number through a printf-style format of one conversion ("%2.2f", "%d", "%8.1f", "%s", "%x"),
// with literal text around it; the result is trimmed. A format that is not of that form shows the
// number as it is.
QString FormatReportNumber(const QString &format, double value);
bool IsValidNumberFormat(const QString &format);

// Rounds to `digits` decimals with halves to the even neighbour.
double RoundHalfEven(double value, int digits = 0);
