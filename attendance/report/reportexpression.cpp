/*
 * Turns the text of report expressions such as "sum(hours) / 8" into trees, and texts with
 * bracketed expressions into lists of parts that print as one string. Work goes in three steps:
 * parsing checks the syntax only, Bind looks up names and functions, and Evaluate computes values
 * for one row, page and row range given by the context. Bind stores its findings inside the tree,
 * including plain pointers to the caller's variables and functions, so these must outlive the
 * evaluations, and different data needs a new Bind. Values change freely between number, text and
 * empty, and bad data ends up as 0 or an empty text rather than an error. Number formats are
 * checked against a strict pattern before they reach printf-style formatting.
 */
#include "attendance/report/reportexpression.h"

#include <QDate>
#include <QDateTime>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <optional>

namespace {

// Deeper nesting than this is refused when parsing, so a hostile text cannot exhaust the stack.
constexpr int MaxDepth = 64;
// A call with 16 arguments parses; a seventeenth is refused before it is read.
constexpr int MaxArguments = 16;

} // namespace

// Never fails: text that is not a number, an empty value and non-finite text all give 0. " 12.5 "
// gives 12.5 and "abc" gives 0. A boolean keeps its value in Number, so it needs no case of its
// own.
double TReportValue::ToNumber() const
{
    switch (Type) {
    case Kind::Number:
    case Kind::Boolean: return Number;
    case Kind::Text: {
        bool ok = false;
        const double v = Text.trimmed().toDouble(&ok);
        return ok && std::isfinite(v) ? v : 0;
    }
    case Kind::Empty: break;
    }
    return 0;
}

QString TReportValue::ToText() const
{
    switch (Type) {
    // Fifteen significant digits hide binary rounding noise, so 0.1 + 0.2 prints as 0.3. An
    // infinite or undefined result prints as nothing.
    case Kind::Number: return std::isfinite(Number) ? QString::number(Number, 'g', 15) : QString();
    case Kind::Boolean: return Number != 0 ? QStringLiteral("1") : QStringLiteral("0");
    case Kind::Text: return Text;
    case Kind::Empty: break;
    }
    return {};
}

// Rounds by scaling, rounding to a whole number and scaling back; negative digits round to tens,
// hundreds and so on. With 0 digits, 2.5 gives 2 and 3.5 gives 4. A non-finite value becomes 0.
double RoundHalfEven(double value, int digits)
{
    if (!std::isfinite(value))
        return 0;
    digits = std::clamp(digits, -10, 10);
    const double scale = std::pow(10.0, digits);
    const double scaled = value * scale;
    // At this size a double has hardly any fraction left to round, so scaling back and forth could
    // only add error.
    if (std::fabs(scaled) > 1e15)
        return value;
    return std::nearbyint(scaled) / scale; // the default rounding mode sends halves to the even neighbour
}

// ---- Number formats ----

namespace {

// A format split into literal text around exactly one conversion, so that only Pattern and
// Conversion are ever handed to asprintf.
struct TNumberFormat
{
    QString Before, After;
    QByteArray Pattern; // "%-08.2f" without the conversion's length modifier
    // Always lower case and one of d, x, s, f, e or g once parsing is done; it selects the
    // argument type in FormatReportNumber.
    char Conversion = 0;
};

// Gives nothing for a text that is not exactly one conversion with optional literal text around
// it. "%.1f%%" gives an empty Before, the pattern "%.1", the conversion f and "%" as After.
std::optional<TNumberFormat> ParseNumberFormat(const QString &format)
{
    // Excluding "%" from both literal parts is what limits the format to one conversion, matching
    // the single value passed to asprintf. Width and precision have at most two digits and "*" is
    // not accepted, since it would read a further argument.
    static const QRegularExpression re(QStringLiteral("^([^%]*)%([-+ 0#]{0,4})(\\d{0,2})(?:\\.(\\d{1,2}))?([dfegsxnmu])([^%]*)$"),
                                       QRegularExpression::CaseInsensitiveOption);
    QString text = format;
    // Escaped percent signs are parked as character 2 before matching, otherwise the pattern would
    // take them for conversions. They come back as single "%" signs in Before and After.
    text.replace(QStringLiteral("%%"), QStringLiteral("\x02"));
    const QRegularExpressionMatch m = re.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    TNumberFormat f;
    f.Before = m.captured(1).replace(QChar(2), QLatin1Char('%'));
    f.After = m.captured(6).replace(QChar(2), QLatin1Char('%'));
    f.Conversion = m.captured(5).toLower().at(0).toLatin1();
    // These letters are accepted in a format but do not format a floating-point number in printf,
    // where n even writes through a pointer. They must be mapped before the pattern is used.
    if (f.Conversion == 'n' || f.Conversion == 'm')
        f.Conversion = 'f';
    if (f.Conversion == 'u')
        f.Conversion = 'd';
    f.Pattern = "%" + m.captured(2).toLatin1() + m.captured(3).toLatin1();
    // Without a precision the printf default applies, so "%f" shows 1.5 as "1.500000".
    if (m.capturedLength(4) > 0)
        f.Pattern += "." + m.captured(4).toLatin1();
    return f;
}

} // namespace

// An empty format is valid and means the plain text of the number.
bool IsValidNumberFormat(const QString &format)
{
    return format.isEmpty() || ParseNumberFormat(format).has_value();
}

// A format that does not parse falls back to the plain text of the value instead of failing, so
// callers wanting an error must ask IsValidNumberFormat first.
QString FormatReportNumber(const QString &format, double value)
{
    const std::optional<TNumberFormat> f = ParseNumberFormat(format);
    if (!f || !std::isfinite(value))
        return TReportValue::FromNumber(value).ToText();
    QString body;
    switch (f->Conversion) {
    case 'd':
    case 'x': {
        // Whole-number formats round halves to the even neighbour rather than cutting off: "%d"
        // shows 2.7 as 3 and 2.5 as 2.
        const double r = std::nearbyint(value);
        // The limit lies just under the largest long long. Casting a larger double would be
        // undefined, so such a value is shown as 0.
        const long long n = std::fabs(r) < 9e18 ? static_cast<long long>(r) : 0;
        // "ll" has to stand between the pattern and the letter because the argument is a long
        // long: "%05d" becomes "%05lld" and shows 42 as "00042".
        body = QString::asprintf((f->Pattern + "ll" + f->Conversion).constData(), n);
        break;
    }
    case 's': body = TReportValue::FromNumber(value).ToText(); break;
    default: body = QString::asprintf((f->Pattern + f->Conversion).constData(), value); break;
    }
    // Trimming drops blanks that come from a width or a blank flag; padding with zeros stays.
    // Blanks written in the literal parts are kept.
    return f->Before + body.trimmed() + f->After;
}

// ---- Expression tree ----

class TExpressionNode
{
public:
    enum class Type { Number, Text, Name, Negate, Add, Subtract, Multiply, Divide, Call };
    // Unbound means Bind has not run, Unknown that it found no match; both evaluate to an empty
    // value.
    enum class NameKind { Unbound, Variable, Field, Page, TotalPages, Date, Time, Line, Unknown };
    enum class CallKind { Unbound, Sum, Count, Round, Host };

    // The parser fills the fields from here to Children, and Bind leaves them alone. Constant is
    // used by Number and Text nodes, Name by Name and Call nodes.
    Type Kind = Type::Number;
    TReportValue Constant;
    QString Name; // lower case for names and calls
    std::vector<std::unique_ptr<TExpressionNode>> Children;

    // The fields from here on are the result of the latest Bind and are overwritten by the next
    // one.
    NameKind Binding = NameKind::Unbound;
    // Position in the data given to Bind. Evaluation uses it with the context's own data, so both
    // must have the same field order.
    int FieldIndex = -1;
    const TReportVariables *Variables = nullptr;
    CallKind Call = CallKind::Unbound;
    // Points at the entry inside the caller's function table and is not owned; the table must stay
    // alive and unchanged while the expression is in use.
    const TReportFunction *Function = nullptr;

    // Resolves this node and then its children, stopping at the first error. A failure can leave
    // part of the tree bound, so evaluate only after a Bind that returned true. insideAggregate is
    // true below a built-in SUM or COUNT.
    bool Bind(const TReportVariables *variables, const TReportFunctions *functions, const TReportData *data, bool insideAggregate,
              QString *error)
    {
        if (Kind == Type::Name) {
            Variables = variables;
            FieldIndex = -1;
            // The order decides which meaning wins: a host variable hides a data field of the same
            // name, and both hide the built-in names such as page or date.
            if (variables && variables->Has(Name))
                Binding = NameKind::Variable;
            else if (data && (FieldIndex = data->FieldIndex(Name)) >= 0)
                Binding = NameKind::Field;
            else if (Name == QLatin1String("page"))
                Binding = NameKind::Page;
            else if (Name == QLatin1String("totalpages"))
                Binding = NameKind::TotalPages;
            else if (Name == QLatin1String("date"))
                Binding = NameKind::Date;
            else if (Name == QLatin1String("time"))
                Binding = NameKind::Time;
            else if (Name == QLatin1String("line"))
                Binding = NameKind::Line;
            else
                Binding = NameKind::Unknown;
            // An unknown name is no error, unlike an unknown function; it simply prints as
            // nothing.
            return true;
        }
        bool aggregate = false;
        if (Kind == Type::Call) {
            Function = nullptr;
            // Host functions come first, so one named "sum" replaces the built-in and is then not
            // treated as an aggregate.
            if (functions && functions->contains(Name)) {
                Call = CallKind::Host;
                Function = &*functions->find(Name);
            } else if (Name == QLatin1String("sum")) {
                Call = CallKind::Sum;
                aggregate = true;
                if (Children.size() != 1)
                    return Fail(error, QStringLiteral("SUM takes one argument"));
            } else if (Name == QLatin1String("count")) {
                Call = CallKind::Count;
                aggregate = true;
                if (Children.size() > 1)
                    return Fail(error, QStringLiteral("COUNT takes at most one argument"));
            } else if (Name == QLatin1String("round")) {
                Call = CallKind::Round;
                if (Children.empty() || Children.size() > 2)
                    return Fail(error, QStringLiteral("ROUND takes one or two arguments"));
            } else {
                return Fail(error, QStringLiteral("unknown function %1").arg(Name));
            }
            // An aggregate inside an aggregate would read every row once per row.
            if (aggregate && insideAggregate)
                return Fail(error, QStringLiteral("%1 inside another sum or count").arg(Name.toUpper()));
        }
        // The flag is passed on through every level, so SUM(ROUND(SUM(x))) is refused although
        // ROUND stands between the two sums.
        for (const std::unique_ptr<TExpressionNode> &c : Children)
            if (!c->Bind(variables, functions, data, insideAggregate || aggregate, error))
                return false;
        return true;
    }

    // Looks at names alone, not at bindings, so it can be asked before Bind.
    bool UsesTotalPages() const
    {
        if (Kind == Type::Name && Name == QLatin1String("totalpages"))
            return true;
        for (const std::unique_ptr<TExpressionNode> &c : Children)
            if (c->UsesTotalPages())
                return true;
        return false;
    }

    // Computes the value recursively without changing the tree. Children are indexed without
    // checks because the parser gives Negate one child and each binary operator two.
    TReportValue Evaluate(const TEvalContext &ctx) const
    {
        switch (Kind) {
        case Type::Number:
        case Type::Text: return Constant;
        case Type::Name: return EvaluateName(ctx);
        case Type::Negate: return TReportValue::FromNumber(-Children[0]->Evaluate(ctx).ToNumber());
        case Type::Add: {
            const TReportValue a = Children[0]->Evaluate(ctx), b = Children[1]->Evaluate(ctx);
            // Plus adds when both sides can be read as numbers and joins texts otherwise: '2' +
            // '3' gives 5, while 'No. ' + 2 gives "No. 2".
            if (IsNumberLike(a) && IsNumberLike(b))
                return TReportValue::FromNumber(a.ToNumber() + b.ToNumber());
            return TReportValue::FromText(a.ToText() + b.ToText());
        }
        case Type::Subtract:
            return TReportValue::FromNumber(Children[0]->Evaluate(ctx).ToNumber() - Children[1]->Evaluate(ctx).ToNumber());
        case Type::Multiply:
            return TReportValue::FromNumber(Children[0]->Evaluate(ctx).ToNumber() * Children[1]->Evaluate(ctx).ToNumber());
        case Type::Divide: {
            // The divisor is computed first; when it is 0, which includes an empty value or a text
            // that is no number, the dividend is not evaluated at all.
            const double d = Children[1]->Evaluate(ctx).ToNumber();
            // A division by zero shows 0 rather than stopping the report.
            return TReportValue::FromNumber(d == 0 ? 0 : Children[0]->Evaluate(ctx).ToNumber() / d);
        }
        case Type::Call: return EvaluateCall(ctx);
        }
        return {};
    }

private:
    static bool Fail(QString *error, const QString &message)
    {
        if (error)
            *error = message;
        return false;
    }

    static bool IsNumberLike(const TReportValue &v)
    {
        // Empty counts as a number so that an empty field in an addition acts as 0 instead of
        // turning the sum into text.
        if (v.Type == TReportValue::Kind::Empty || v.IsNumeric())
            return true;
        bool ok = false;
        v.Text.trimmed().toDouble(&ok);
        return ok;
    }

    TReportValue EvaluateName(const TEvalContext &ctx) const
    {
        switch (Binding) {
        case NameKind::Variable: return Variables->Value(Name, ctx);
        case NameKind::Field:
            // Outside the data's rows, for example with row -1, a field is empty instead of being
            // read out of range.
            if (ctx.Data && ctx.Row >= 0 && ctx.Row < ctx.Data->RowCount())
                return ctx.Data->Value(ctx.Row, FieldIndex);
            return {};
        case NameKind::Page: return TReportValue::FromNumber(ctx.Page);
        // This is the fixed mark as text, not a number, so it is meant to be shown or joined to
        // other text, not calculated with.
        case NameKind::TotalPages: return TReportValue::FromText(TotalPagesMark);
        // Date and time are read from the clock at each evaluation, not fixed by Bind.
        case NameKind::Date: return TReportValue::FromText(QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")));
        case NameKind::Time: return TReportValue::FromText(QTime::currentTime().toString(QStringLiteral("HH:mm:ss")));
        case NameKind::Line: return TReportValue::FromNumber(ctx.LineInGroup);
        case NameKind::Unbound:
        case NameKind::Unknown: break;
        }
        return {};
    }

    TReportValue EvaluateCall(const TEvalContext &ctx) const
    {
        switch (Call) {
        case CallKind::Sum: {
            double sum = 0;
            // Only the row changes in this copy; page and line number stay those of the caller.
            // The range excludes its end, so 2 to 5 reads rows 2, 3 and 4, and the context's
            // current row plays no part.
            TEvalContext row = ctx;
            for (row.Row = ctx.RangeBegin; row.Row < ctx.RangeEnd; ++row.Row)
                sum += Children[0]->Evaluate(row).ToNumber();
            return TReportValue::FromNumber(sum);
        }
        case CallKind::Count: {
            // Without an argument the rows are counted from the range alone; a range that ends
            // before it begins counts as 0.
            if (Children.empty())
                return TReportValue::FromNumber(std::max(0, ctx.RangeEnd - ctx.RangeBegin));
            int n = 0;
            TEvalContext row = ctx;
            for (row.Row = ctx.RangeBegin; row.Row < ctx.RangeEnd; ++row.Row)
                n += Children[0]->Evaluate(row).ToText().isEmpty() ? 0 : 1;
            return TReportValue::FromNumber(n);
        }
        case CallKind::Round: {
            // Clamping comes before the cast because a double too large for an int must not be
            // converted. The fraction of the digits is cut off, so 1.9 means 1 digit.
            const int digits = Children.size() > 1 ? int(std::clamp(Children[1]->Evaluate(ctx).ToNumber(), -10.0, 10.0)) : 0;
            return TReportValue::FromNumber(RoundHalfEven(Children[0]->Evaluate(ctx).ToNumber(), digits));
        }
        case CallKind::Host: {
            std::vector<TReportValue> args;
            args.reserve(Children.size());
            for (const std::unique_ptr<TExpressionNode> &c : Children)
                args.push_back(c->Evaluate(ctx));
            // Bind does not check the number of arguments of a host function, so the function
            // itself must cope with whatever count the text supplies.
            return (*Function)(args);
        }
        case CallKind::Unbound: break;
        }
        return {};
    }
};

// ---- Parser ----

namespace {

// Recursive descent over one text: sums hold products, products hold signed values, and
// parentheses or arguments start a new sum. A null node means failure, and each caller passes it
// up at once.
class TParser
{
public:
    explicit TParser(const QString &text) : Text(text) {}

    std::unique_ptr<TExpressionNode> ParseAll(QString *error)
    {
        std::unique_ptr<TExpressionNode> root = ParseSum(0);
        SkipBlanks();
        // A complete expression followed by more text is an error: "2 3" reports an unexpected "3"
        // at position 3.
        if (root && Pos < Text.size())
            Fail(QStringLiteral("unexpected \"%1\"").arg(Text.mid(Pos, 10)));
        if (!Error.isEmpty()) {
            // The position counts from 1 and is where reading stopped, not necessarily where the
            // faulty part begins.
            if (error)
                *error = QStringLiteral("%1 at position %2 of \"%3\"").arg(Error).arg(Pos + 1).arg(Text.left(60));
            return nullptr;
        }
        return root;
    }

private:
    using Node = std::unique_ptr<TExpressionNode>;

    Node Fail(const QString &message)
    {
        // The first message is kept, since it was raised closest to the cause.
        if (Error.isEmpty())
            Error = message;
        return nullptr;
    }

    void SkipBlanks()
    {
        while (Pos < Text.size() && Text.at(Pos).isSpace())
            ++Pos;
    }

    // Blanks are skipped even when the character does not match. That is harmless between tokens,
    // and it lets "sum (x)" be read as a call.
    bool Take(QChar c)
    {
        SkipBlanks();
        if (Pos < Text.size() && Text.at(Pos) == c) {
            ++Pos;
            return true;
        }
        return false;
    }

    static Node Make(TExpressionNode::Type type)
    {
        Node n = std::make_unique<TExpressionNode>();
        n->Kind = type;
        return n;
    }

    static Node Binary(TExpressionNode::Type type, Node a, Node b)
    {
        Node n = Make(type);
        n->Children.push_back(std::move(a));
        n->Children.push_back(std::move(b));
        return n;
    }

    Node ParseSum(int depth)
    {
        if (depth > MaxDepth)
            return Fail(QStringLiteral("nested too deeply"));
        return ParseBinary(0, depth);
    }

    // The two left-associative levels: + and - over * and /.
    Node ParseBinary(int level, int depth)
    {
        struct Operator
        {
            char sign;
            TExpressionNode::Type type;
        };
        static const Operator levels[2][2] = {{{'+', TExpressionNode::Type::Add}, {'-', TExpressionNode::Type::Subtract}},
                                              {{'*', TExpressionNode::Type::Multiply}, {'/', TExpressionNode::Type::Divide}}};
        // Level 0 takes whole products as operands and level 1 takes signed values, which makes *
        // and / bind tighter. Depth stays the same here because only these two levels exist.
        const auto operand = [&] { return level == 0 ? ParseBinary(1, depth) : ParseUnary(depth); };
        Node left = operand();
        while (left) {
            const Operator *taken = nullptr;
            for (const Operator &op : levels[level])
                if (Take(QLatin1Char(op.sign))) {
                    taken = &op;
                    break;
                }
            if (!taken)
                break;
            Node right = operand();
            if (!right)
                return nullptr;
            // The result so far becomes the left child, so 10 - 4 - 3 is (10 - 4) - 3 = 3 and not
            // 9.
            left = Binary(taken->type, std::move(left), std::move(right));
        }
        return left;
    }

    Node ParseUnary(int depth)
    {
        // Checked here as well as in ParseSum because a row of signs recurses without passing
        // through there. Signs and parentheses share the one limit.
        if (depth > MaxDepth)
            return Fail(QStringLiteral("nested too deeply"));
        if (Take(QLatin1Char('-'))) {
            Node inner = ParseUnary(depth + 1);
            if (!inner)
                return nullptr;
            Node n = Make(TExpressionNode::Type::Negate);
            n->Children.push_back(std::move(inner));
            return n;
        }
        // A leading plus adds no node and leaves a text as it is, whereas a minus always gives a
        // number.
        if (Take(QLatin1Char('+')))
            return ParseUnary(depth + 1);
        return ParsePrimary(depth);
    }

    static bool IsNameStart(QChar c) { return c.isLetter() || c == QLatin1Char('_'); }
    static bool IsNameChar(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_'); }

    Node ParsePrimary(int depth)
    {
        SkipBlanks();
        if (Pos >= Text.size())
            return Fail(QStringLiteral("value missing"));
        const QChar c = Text.at(Pos);
        if (c == QLatin1Char('(')) {
            ++Pos;
            Node inner = ParseSum(depth + 1);
            if (!inner)
                return nullptr;
            if (!Take(QLatin1Char(')')))
                return Fail(QStringLiteral("\")\" missing"));
            return inner;
        }
        if (c.isDigit() || c == QLatin1Char('.')) {
            const int start = Pos;
            while (Pos < Text.size() && (Text.at(Pos).isDigit() || Text.at(Pos) == QLatin1Char('.')))
                ++Pos;
            bool ok = false;
            const double v = Text.mid(start, Pos - start).toDouble(&ok);
            if (!ok)
                return Fail(QStringLiteral("not a number"));
            Node n = Make(TExpressionNode::Type::Number);
            n->Constant = TReportValue::FromNumber(v);
            return n;
        }
        if (c == QLatin1Char('\'')) {
            QString s;
            ++Pos;
            for (;;) {
                if (Pos >= Text.size())
                    return Fail(QStringLiteral("text not closed"));
                if (Text.at(Pos) == QLatin1Char('\'')) {
                    // Two quotes in a row stand for one quote inside the text: 'it''s' gives it's.
                    if (Pos + 1 < Text.size() && Text.at(Pos + 1) == QLatin1Char('\'')) {
                        s += QLatin1Char('\'');
                        Pos += 2;
                        continue;
                    }
                    ++Pos;
                    break;
                }
                s += Text.at(Pos++);
            }
            Node n = Make(TExpressionNode::Type::Text);
            n->Constant = TReportValue::FromText(s);
            return n;
        }
        QString name;
        if (c == QLatin1Char('"')) { // a field name with blanks or signs: "My leave"
            const int close = Text.indexOf(QLatin1Char('"'), Pos + 1);
            if (close < 0)
                return Fail(QStringLiteral("name not closed"));
            name = Text.mid(Pos + 1, close - Pos - 1);
            Pos = close + 1;
            if (name.isEmpty())
                return Fail(QStringLiteral("empty name"));
        } else if (IsNameStart(c)) {
            const int start = Pos;
            while (Pos < Text.size() && IsNameChar(Text.at(Pos)))
                ++Pos;
            name = Text.mid(start, Pos - start);
        } else {
            return Fail(QStringLiteral("unexpected \"%1\"").arg(c));
        }
        // Only a following parenthesis tells a call from a name, and this holds for names in
        // double quotes too.
        if (Take(QLatin1Char('('))) {
            Node call = Make(TExpressionNode::Type::Call);
            // Lower case makes names and functions independent of how they are typed, since Bind
            // compares with lower-case words.
            call->Name = name.toLower();
            if (!Take(QLatin1Char(')'))) {
                for (;;) {
                    if (call->Children.size() >= size_t(MaxArguments))
                        return Fail(QStringLiteral("too many arguments"));
                    Node arg = ParseSum(depth + 1);
                    if (!arg)
                        return nullptr;
                    call->Children.push_back(std::move(arg));
                    if (Take(QLatin1Char(')')))
                        break;
                    if (!Take(QLatin1Char(',')))
                        return Fail(QStringLiteral("\",\" or \")\" missing"));
                }
            }
            return call;
        }
        Node n = Make(TExpressionNode::Type::Name);
        n->Name = name.toLower();
        return n;
    }

    // A reference to the caller's string, which must outlive the parser; the finished tree keeps
    // copies and does not depend on it.
    const QString &Text;
    int Pos = 0;
    QString Error;
};

} // namespace

// Gives null and fills error when the syntax is wrong. The result still has to be bound before its
// names and calls yield values.
std::shared_ptr<TExpression> TExpression::Parse(const QString &text, QString *error)
{
    TParser parser(text);
    std::unique_ptr<TExpressionNode> root = parser.ParseAll(error);
    if (!root)
        return nullptr;
    std::shared_ptr<TExpression> e(new TExpression);
    e->Root = std::move(root);
    return e;
}

// Defined here because the node class is complete only in this file, and destroying the tree needs
// the complete class.
TExpression::~TExpression() = default;

bool TExpression::Bind(const TReportVariables *variables, const TReportFunctions *functions, const TReportData *data,
                       QString *error)
{
    // Nothing surrounds the root, so the search for nested aggregates starts with false.
    return Root->Bind(variables, functions, data, false, error);
}

TReportValue TExpression::Evaluate(const TEvalContext &context) const
{
    return Root->Evaluate(context);
}

bool TExpression::UsesTotalPages() const
{
    return Root->UsesTotalPages();
}

// ---- Texts with expressions ----

std::shared_ptr<TTextTemplate> TTextTemplate::Parse(const QString &text, QString *error)
{
    // Text outside brackets gathers in literal until an expression or the end is reached. "Total:
    // [sum(hours)] h" becomes the literal "Total: ", the expression and the literal " h". An empty
    // text gives a template without parts.
    auto t = std::make_shared<TTextTemplate>();
    QString literal;
    int i = 0;
    while (i < text.size()) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('[')) {
            // "[[" prints a single "[". A "]" outside an expression is ordinary text and needs no
            // doubling, so "[[x]" prints "[x]".
            if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('[')) {
                literal += c;
                i += 2;
                continue;
            }
            // The expression ends at the "]" that is not inside a quoted text or name.
            int j = i + 1;
            QChar quote;
            for (; j < text.size(); ++j) {
                const QChar d = text.at(j);
                // Inside quotes only the same quote character ends the quoting, so ['a]b'] is one
                // expression. A doubled quote closes and reopens at once, which leads to the same
                // end.
                if (!quote.isNull()) {
                    if (d == quote)
                        quote = QChar();
                } else if (d == QLatin1Char('\'') || d == QLatin1Char('"')) {
                    quote = d;
                } else if (d == QLatin1Char(']')) {
                    break;
                }
            }
            if (j >= text.size()) {
                if (error)
                    *error = QStringLiteral("\"[\" without \"]\" in \"%1\"").arg(text.left(60));
                return nullptr;
            }
            // The parser sees only the text between the brackets, so positions in its messages
            // count from there and not from the start of the whole text.
            std::shared_ptr<TExpression> e = TExpression::Parse(text.mid(i + 1, j - i - 1), error);
            if (!e)
                return nullptr;
            // The pending literal must go in before the expression to keep the printing order.
            if (!literal.isEmpty())
                t->Parts.push_back({literal, nullptr});
            literal.clear();
            t->Parts.push_back({QString(), e});
            // The same object is held in both lists, so binding through Expressions also takes
            // effect in Parts.
            t->Expressions.push_back(e);
            i = j + 1;
            continue;
        }
        literal += c;
        ++i;
    }
    if (!literal.isEmpty())
        t->Parts.push_back({literal, nullptr});
    return t;
}

// Although const, this changes the expressions the template points to, and anything sharing them
// sees the new binding. It stops at the first failure, leaving later expressions as they were.
bool TTextTemplate::Bind(const TReportVariables *variables, const TReportFunctions *functions, const TReportData *data,
                         QString *error) const
{
    for (const std::shared_ptr<TExpression> &e : Expressions)
        if (!e->Bind(variables, functions, data, error))
            return false;
    return true;
}

QString TTextTemplate::Evaluate(const TEvalContext &context, const QString &format, bool hideZero) const
{
    if (Parts.size() == 1 && !Parts[0].Expression)
        return Parts[0].Literal;
    QString out;
    for (const Part &p : Parts) {
        if (!p.Expression) {
            out += p.Literal;
            continue;
        }
        const TReportValue v = p.Expression->Evaluate(context);
        // Format and hideZero apply only to values of the number kind. A field delivered as text,
        // even "0", and a boolean are printed unchanged.
        if (v.Type == TReportValue::Kind::Number) {
            // Only an exact zero is hidden, and only its own part: "[x] h" still prints " h", and
            // 0.004 with "%.2f" still prints "0.00".
            if (hideZero && v.Number == 0)
                continue;
            out += format.isEmpty() ? v.ToText() : FormatReportNumber(format, v.Number);
        } else {
            out += v.ToText();
        }
    }
    return out;
}

bool TTextTemplate::UsesTotalPages() const
{
    for (const std::shared_ptr<TExpression> &e : Expressions)
        if (e->UsesTotalPages())
            return true;
    return false;
}
