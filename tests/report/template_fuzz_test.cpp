// Template files come from the program folder, where anyone may put anything: the reader must give
// an error for every malformed, huge, deeply nested or unknown input and never crash. This program
// is built with AddressSanitizer and UBSan.
#include "reportfixture.h"

#include <QRandomGenerator>

// The font library keeps a cache for the life of the process; it is not ours to free.
extern "C" const char *__lsan_default_suppressions()
{
    // LeakSanitizer looks this function up by its exact C name when the process starts. The
    // pattern hides only leaks whose call stack passes through libfontconfig; any other leak still
    // fails the run.
    return "leak:libfontconfig\n";
}

namespace {

// The one good template from which the other tests make their bad ones. They replace exact pieces
// of this text, so a change of spacing, order or number here can leave a replacement without a
// match. It uses many features at once so that mutations reach many branches of the reader.
const QByteArray Valid = R"({"format": "stellanox-report", "version": 1, "name": "fuzz",
  "page": {"size": "A4", "orientation": "landscape", "margins": [10, 10, 10, 10], "columns": 2, "columnGap": 4},
  "title": {"height": 10, "objects": [{"name": "t", "x": 0, "y": 0, "width": 100, "height": 10, "text": "[Cell100] [Page]"}]},
  "groups": [{"condition": "g", "repeatHeader": true,
              "header": {"height": 5, "objects": [{"name": "h", "x": 0, "y": 0, "width": 50, "height": 5, "text": "[g]", "frame": ["left", "top"]}]},
              "footer": {"height": 5, "objects": [{"name": "f", "x": 0, "y": 0, "width": 50, "height": 5, "text": "[SUM(v)] [COUNT()]", "format": "%2.2f"}]}}],
  "data": {"height": 5, "objects": [{"name": "d", "x": 0, "y": 0, "width": 50, "height": 5, "text": "[ROUND(v * 2, 1)]", "stretch": true,
           "font": {"family": "Sans", "size": 9, "bold": true}, "fill": "#c0c0c0", "align": "right", "hideZero": true}]},
  "pageFooter": {"height": 5, "objects": [{"name": "p", "x": 0, "y": 0, "width": 50, "height": 5, "text": "[Page]/[TotalPages]"}]}})";

// Holds what the parser tests share: the application is created once for the suite, as the layout
// measures text with fonts, and one helper reads a template and checks that a refusal is
// explained.
class TemplateParser : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { EnsureGuiApplication(); }

    // Each call reads into a new template, so nothing is carried over from an earlier input.
    // Refusing without a message is a failure in itself, whether or not the caller asks for the
    // text.
    static bool Reads(const QByteArray &json, QString *error = nullptr)
    {
        TReportTemplate t;
        QString message;
        const bool ok = ReadTemplate(json, t, &message);
        if (error)
            *error = message;
        if (!ok) {
            EXPECT_FALSE(message.isEmpty());
        }
        return ok;
    }
};

TEST_F(TemplateParser, ValidTemplateReadsAndLaysOut)
{
    auto t = std::make_shared<TReportTemplate>();
    QString error;
    ASSERT_TRUE(ReadTemplate(Valid, *t, &error)) << error.toStdString();
    // Two rows of group "a" and one of "b". The zero in the last row is there for hideZero.
    const TTableData data({"g", "#v"}, {{"a", "1"}, {"a", "2"}, {"b", "0"}});
    TPreparedReport prepared;
    ASSERT_TRUE(LayOutReport(t, &data, nullptr, nullptr, prepared, &error));
    // Cell100 has no value here, so the title is a space and the page number. Group a shows 1 * 2
    // and 2 * 2, then the sum 3.00 and the count 2.00, as the format applies to both. In group b
    // the zero is hidden and its empty text left out by PageTexts, so "b" is followed directly by
    // the footer "0.00 1.00".
    EXPECT_EQ(PageTexts(prepared), QStringList{" 1|a|2|4|3.00 2.00|b|0.00 1.00|1/1"});
}

TEST_F(TemplateParser, HostileFilesAreErrorsWithThePlace)
{
    // An input and a part of the message it must give; the name only tells the cases apart in the
    // output.
    struct Case
    {
        const char *name;
        QByteArray json;
        const char *message;
    };
    // Nested deeply enough to exhaust the stack of a reader that recurses without a limit. The
    // brackets balance, so depth is the only thing wrong with the JSON.
    QByteArray deepJson = QByteArray(100000, '[') + QByteArray(100000, ']');
    QByteArray deepObject;
    for (int i = 0; i < 3000; ++i)
        deepObject += "{\"a\":";
    deepObject += "1" + QByteArray(3000, '}');
    QByteArray huge = Valid;
    // Turns the name into a text of 5 MiB and moves "fuzz" to a new member "n", so the JSON stays
    // well formed. "n" is no known name either, but the size is what must be reported, so it has
    // to be checked first.
    huge.insert(huge.indexOf("\"fuzz\""), "\"" + QByteArray(5 * 1024 * 1024, 'x') + "\", \"n\": ");
    QByteArray manyObjects = R"({"format": "stellanox-report", "version": 1, "data": {"height": 5, "objects": [)";
    // 2500 objects against a limit of 2000. The comma is left out before the first one only, which
    // keeps the list well formed.
    for (int i = 0; i < 2500; ++i)
        manyObjects += QByteArray(i ? "," : "") + "{\"text\": \"x\"}";
    manyObjects += "]}}";
    // Changes a copy, so Valid stays as it is for the next case. Every occurrence is replaced. If
    // the piece is not found the text remains valid, reads without error and fails its case, so an
    // outdated replacement does not go unnoticed.
    const auto with = [](const char *from, const char *to) { return QByteArray(Valid).replace(from, to); };
    // Some cases are wrong only in their sums: margins of 150 + 150 = 300 mm exceed the 297 of
    // landscape A4, and 12 columns have 11 gaps of 30 = 330 mm against 277 between the margins.
    // Places in the file count from 0, as in "groups[0]", while the message for a bad condition
    // counts from 1. The NUL case gives its length, 9 characters and 3 zeros, since a plain C
    // string would end at the first zero.
    const Case cases[] = {
        {"empty", "", "not a template file"},
        {"not json", "<xml/>", "not a template file"},
        {"cut short", Valid.left(Valid.size() / 2), "not a template file"},
        {"an array", "[1, 2]", "not a template file"},
        {"another format", with("stellanox-report", "other"), "not a template file"},
        {"future version", with("\"version\": 1", "\"version\": 2"), "version 2 is not known"},
        {"version as text", with("\"version\": 1", "\"version\": \"1\""), "is not known"},
        {"deep arrays", deepJson, "not a template file"},
        {"deep objects", deepObject, "not a template file"},
        {"huge", huge, "larger than"},
        {"too many objects", manyObjects, "data: more than 2000 objects"},
        {"unknown top name", with("\"name\": \"fuzz\"", "\"script\": \"rm\""), "unknown name \"script\""},
        {"unknown object name", with("\"hideZero\": true", "\"onClick\": true"), "data.objects[0]: unknown name \"onClick\""},
        {"unknown font name", with("\"bold\": true", "\"weight\": 700"), "data.objects[0].font: unknown name \"weight\""},
        {"unknown group name", with("\"repeatHeader\": true", "\"sortBy\": 1"), "groups[0]: unknown name \"sortBy\""},
        {"unknown page size", with("\"A4\"", "\"A0\""), "page: \"size\" has a value"},
        {"custom page without size", with("\"A4\"", "\"Custom\""), "custom page needs"},
        {"margins fill the page", with("[10, 10, 10, 10]", "[150, 10, 150, 10]"), "no room"},
        {"margins wrong", with("[10, 10, 10, 10]", "[10, 10]"), "margins"},
        {"negative width", with("\"width\": 100", "\"width\": -1"), "\"width\" must be a number"},
        {"huge height", with("\"height\": 10,", "\"height\": 1e308,"), "\"height\" must be a number"},
        {"columns without room", with("\"columns\": 2, \"columnGap\": 4", "\"columns\": 12, \"columnGap\": 30"),
         "the columns leave no room"},
        {"columns zero", with("\"columns\": 2", "\"columns\": 0"), "columns"},
        {"columns fraction", with("\"columns\": 2", "\"columns\": 1.5"), "whole number"},
        {"text not a text", with("\"[g]\"", "[\"g\"]"), "\"text\" must be a text"},
        {"band not an object", with("\"title\": {", "\"title\": [{").replace("[Page]\"}]},", "[Page]\"}]}],"),
         "title: must be an object"},
        {"objects not a list",
         with("\"objects\": [{\"name\": \"p\", \"x\": 0, \"y\": 0, \"width\": 50, \"height\": 5, \"text\": "
              "\"[Page]/[TotalPages]\"}]",
              "\"objects\": {\"name\": \"p\"}"),
         "pageFooter: \"objects\" must be a list"},
        {"colour", with("#c0c0c0", "red"), "colour"},
        {"frame line", with("[\"left\", \"top\"]", "[\"diagonal\"]"), "frame"},
        {"format", with("%2.2f", "%n%s%s"), "format"},
        {"expression", with("[SUM(v)]", "[SUM(v]"), "object \"f\""},
        {"open bracket", with("[Page]/[TotalPages]", "[Page"), "object \"p\""},
        {"group without condition", with("\"condition\": \"g\"", "\"condition\": \"\""), "condition"},
        {"group condition", with("\"condition\": \"g\"", "\"condition\": \"g +\""), "group 1"},
        {"nul bytes", QByteArray("{\"format\"\0\0\0", 12), "not a template file"},
    };
    for (const Case &c : cases) {
        QString error;
        EXPECT_FALSE(Reads(c.json, &error)) << c.name;
        // Only a part of the message is compared, so the wording around it may change, but the
        // named place or cause may not.
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.message))) << c.name << ": " << error.toStdString();
    }
}

TEST_F(TemplateParser, MutatedTemplatesNeverCrashTheReaderOrTheLayout)
{
    const TTableData data({"g", "#v"}, {{"a", "1"}, {"b", "2"}});
    // A fixed seed gives the same mutations in each run, so a crash can be repeated.
    QRandomGenerator random(20240301);
    int readable = 0;
    for (int round = 0; round < 3000; ++round) {
        QByteArray json = Valid;
        // One to six edits: few enough that some files remain readable, enough that errors
        // combine.
        const int edits = 1 + int(random.bounded(6));
        for (int e = 0; e < edits; ++e) {
            // The text cannot become empty, which bounded would not allow: six edits remove at
            // most 48 bytes of a template many times that long.
            const int at = int(random.bounded(json.size()));
            switch (random.bounded(4)) {
            // Four kinds of damage: any byte value, also invalid UTF-8; a gap of 1 to 8 bytes; a
            // stray character that matters to JSON or to expressions; and a piece of up to 39
            // bytes copied from elsewhere in the text.
            case 0: json[at] = char(random.bounded(256)); break;
            case 1: json.remove(at, 1 + int(random.bounded(8))); break;
            case 2: json.insert(at, "{[\"(:,0-9e]}\\"[random.bounded(12)]); break;
            default: json.insert(at, json.mid(int(random.bounded(json.size())), int(random.bounded(40)))); break;
            }
        }
        auto t = std::make_shared<TReportTemplate>();
        QString error;
        // The reader is called directly and not through Reads, because the template is needed for
        // the layout when it is accepted.
        if (!ReadTemplate(json, *t, &error)) {
            EXPECT_FALSE(error.isEmpty());
            continue;
        }
        ++readable;
        TPreparedReport prepared;
        // The layout may refuse a template that the reader accepted, for instance over an
        // expression. When it succeeds there must be at least one page, since the preview has to
        // have something to show.
        if (LayOutReport(t, &data, nullptr, nullptr, prepared, &error)) {
            EXPECT_GE(prepared.Pages.size(), 1u);
        }
    }
    EXPECT_GT(readable, 10); // some mutations keep a valid file, so the layout is exercised too
}

} // namespace
