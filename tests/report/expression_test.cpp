/*
 * Checks the bracketed expressions in report texts through the three steps they need, in this
 * order: parsing the text, binding its names to host variables, functions and table fields, and
 * evaluating it for one row. Syntax errors must surface in the first step, and unknown functions
 * or wrong arguments in the second. Evaluation then yields plain text, with the number format and
 * the hiding of zeros applied.
 */
#include "reportfixture.h"

namespace {

// Variables a host answers: one fixed text and one that reads the current row.
class TestVariables : public TReportVariables
{
public:
    // The names are compared in lower case, yet a template may write Cell100, so they have to
    // arrive here already lowered.
    bool Has(const QString &name) const override { return name == "cell100" || name == "twice"; }
    TReportValue Value(const QString &name, const TEvalContext &ctx) const override
    {
        if (name == "cell100")
            return TReportValue::FromText("Title");
        // Anything but cell100 is answered as twice, which relies on Has having been asked first.
        // On the first row v is 2.5, so the answer is 5.
        return TReportValue::FromNumber(2 * ctx.Data->Value(ctx.Row, ctx.Data->FieldIndex("v")).ToNumber());
    }
};

struct ExpressionCase
{
    QString text;
    QString format;
    bool hideZero;
    QString expected;
};

TEST(ReportExpression, TextsWithExpressionsOnARow)
{
    // The # marks a numeric column and is not part of its name. The second flag is empty, which is
    // why COUNT(flag) gives 1 while COUNT() gives 2.
    const TTableData data({"name", "#v", "#w", "flag"}, {{"Li", "2.5", "0", "x"}, {"Wu", "3.5", "4", ""}});
    const TestVariables variables;
    TReportFunctions functions;
    functions.insert("twice_of",
                     [](const std::vector<TReportValue> &a) { return TReportValue::FromNumber(2 * a.at(0).ToNumber()); });
    // Some results worth tracing: SUM(v * w) is 2.5 * 0 + 3.5 * 4 = 14, evaluated per row before
    // adding. Rounding takes halves to the even neighbour, so 2.5 gives 2 and 3.5 gives 4. An
    // unknown name prints nothing and is no error, and the width in %8.1f adds no padding.
    const ExpressionCase cases[] = {
        {"[name]: [v]", "", false, "Li: 2.5"},
        {"[NAME] [V]", "", false, "Li 2.5"}, // names without regard to case
        {"[1 + 2 * 3] [(1 + 2) * 3] [-v + 1]", "", false, "7 9 -1.5"},
        {"['a' + 'b'] [name + '!'] [v + 1]", "", false, "ab Li! 3.5"},
        {"['it''s']", "", false, "it's"},
        {"[ROUND(v)] [ROUND(3.5)] [ROUND(-2.5)] [ROUND(1.25, 1)] [ROUND(1.35, 1)]", "", false, "2 4 -2 1.2 1.4"},
        {"[v / w]", "", false, "0"}, // a division by zero shows 0
        {"[SUM(v)] [COUNT()] [SUM(v * w)] [COUNT(flag)]", "", false, "6 2 14 1"},
        {"[Cell100] [twice] [twice_of(w + 1)]", "", false, "Title 5 2"},
        {"[nosuchname]|[[literal]", "", false, "|[literal]"},
        {"[v] h", "%2.2f", false, "2.50 h"},
        {"[w]", "%2.2f", true, ""},
        {"[w] [name]", "", true, " Li"}, // only the zero is hidden
        {"[v]", "%d", false, "2"},       // halves go to the even neighbour
        {"[v]", "Total %8.1f h", false, "Total 2.5 h"},
        {"[v * 100]", "%x", false, "fa"},
        {"[v]", "%s%%", false, "2.5%"},
        {"[Line]/[Page]", "", false, "3/7"},
    };
    for (const ExpressionCase &c : cases) {
        QString error;
        const auto t = TTextTemplate::Parse(c.text, &error);
        ASSERT_TRUE(t) << c.text.toStdString() << ": " << error.toStdString();
        ASSERT_TRUE(t->Bind(&variables, &functions, &data, &error)) << error.toStdString();
        TEvalContext ctx{&data, 0, 0, 2, 7, 3};
        EXPECT_EQ(t->Evaluate(ctx, c.format, c.hideZero), c.expected) << c.text.toStdString() << " " << c.format.toStdString();
    }
}

TEST(ReportExpression, MalformedExpressionsAndUnknownFunctionsAreErrors)
{
    const TTableData data({"#v"}, {{"1"}});
    const char *parseErrors[] = {"[v",       "[v +]",  "[(v]", "[v)]", "[1 2]",          "['open]",
                                 "[\"open]", "[f(1,]", "[]",   "[@]",  "[SUM(v) SUM(v)]"};
    for (const char *text : parseErrors) {
        QString error;
        EXPECT_FALSE(TTextTemplate::Parse(QString::fromUtf8(text), &error)) << text;
        EXPECT_FALSE(error.isEmpty()) << text;
    }
    // These texts are well formed and must parse; binding refuses them for an unknown function, an
    // aggregate inside an aggregate or a wrong number of arguments.
    const char *bindErrors[] = {"[nosuch(v)]", "[SUM(SUM(v))]", "[SUM(COUNT())]", "[SUM()]", "[ROUND()]", "[COUNT(v, v)]"};
    for (const char *text : bindErrors) {
        QString error;
        const auto t = TTextTemplate::Parse(QString::fromUtf8(text), &error);
        ASSERT_TRUE(t) << text << error.toStdString();
        EXPECT_FALSE(t->Bind(nullptr, nullptr, &data, &error)) << text;
        EXPECT_FALSE(error.isEmpty()) << text;
    }
    // Nesting is bounded, whatever the text.
    QString error;
    // The limit lies somewhere between 20 and 5000 levels, and a chain of minus signs counts as
    // nesting just as brackets do.
    EXPECT_FALSE(TTextTemplate::Parse("[" + QString(5000, '(') + "1" + QString(5000, ')') + "]", &error));
    EXPECT_FALSE(TTextTemplate::Parse("[" + QString(5000, '-') + "1]", &error));
    EXPECT_TRUE(TTextTemplate::Parse("[" + QString(20, '(') + "1" + QString(20, ')') + "]", &error));
}

} // namespace
