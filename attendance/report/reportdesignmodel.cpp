/*
 * Holds a report template while it is being designed and changes it through checked edits. Callers
 * address bands and objects by kind and index, and every lookup goes through MutableBand, which
 * returns null for a reference that fits nothing. Property values travel as text: the getters
 * format them, the setters parse and range-check them, and a refused value leaves the template as
 * it was. Expressions are parsed before they are stored, so the text and its compiled form change
 * together. Each successful edit ends in Changed(), and Finish hands out the result after a round
 * trip through the file format.
 */
#include "attendance/report/reportdesignmodel.h"

#include "attendance/report/reportexpression.h"
#include "attendance/report/templateformat.h"

#include <QColor>
#include <QRegularExpression>
#include <cmath>

namespace {

constexpr double MaxLength = 2000; // mm, as the file format allows
constexpr int MaxGroups = 16;

// The place in the template for a band that exists at most once. Group bands have no single slot
// and would land on the data band here, so callers must deal with the two group kinds before
// calling.
std::optional<TReportBand> &SlotOf(TReportTemplate &t, BandKind kind)
{
    switch (kind) {
    case BandKind::Title: return t.Title;
    case BandKind::PageHeader: return t.PageHeader;
    case BandKind::Data: return t.Data;
    case BandKind::Summary: return t.Summary;
    case BandKind::PageFooter: return t.PageFooter;
    case BandKind::GroupHeader:
    case BandKind::GroupFooter: break;
    }
    return t.Data;
}

bool ParseNumber(const QString &text, double min, double max, double &out, QString *error)
{
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(v) || v < min || v > max) {
        if (error)
            *error = QStringLiteral("a number from %1 to %2").arg(min).arg(max);
        return false;
    }
    out = v;
    return true;
}

// Empty text counts as false, so clearing a flag in the editor switches it off. Other words, such
// as "yes", are refused and out stays unchanged.
bool ParseFlag(const QString &text, bool &out, QString *error)
{
    const QString t = text.trimmed().toLower();
    if (t == QLatin1String("true") || t == QLatin1String("1")) {
        out = true;
        return true;
    }
    if (t == QLatin1String("false") || t == QLatin1String("0") || t.isEmpty()) {
        out = false;
        return true;
    }
    if (error)
        *error = QStringLiteral("true or false");
    return false;
}

bool ParseColour(const QString &text, QColor &out, QString *error)
{
    const QColor c = QColor::fromString(text.trimmed());
    // QColor also knows colour names such as "red"; asking for the leading # keeps them out.
    if (!text.trimmed().startsWith(QLatin1Char('#')) || !c.isValid()) {
        if (error)
            *error = QStringLiteral("a colour \"#rrggbb\"");
        return false;
    }
    out = c;
    return true;
}

QString FlagText(bool b)
{
    return b ? QStringLiteral("true") : QStringLiteral("false");
}

// Ten significant digits hide the rounding noise of binary fractions: 0.1 + 0.2 reads "0.3". The
// decimal point does not depend on the locale, so ParseNumber can read the text back.
QString NumberText(double v)
{
    return QString::number(v, 'g', 10);
}

// The position in this list and the next one is the number of the enum value, cast in both
// directions by ObjectProperty and SetObjectProperty. Reordering a list without its enum would
// change the meaning of the choices.
const QStringList AlignChoices = {QStringLiteral("left"), QStringLiteral("center"), QStringLiteral("right")};
const QStringList VAlignChoices = {QStringLiteral("top"), QStringLiteral("center"), QStringLiteral("bottom")};
// Stored in the template as text rather than as a number. The spelling must match exactly, case
// included: "A4" is found, "a4" is not.
const QStringList SizeChoices = {QStringLiteral("A3"), QStringLiteral("A4"),     QStringLiteral("A5"),
                                 QStringLiteral("B5"), QStringLiteral("Letter"), QStringLiteral("Legal")};
// Indexed by the number of the PageOrientation value, like the alignment lists.
const QStringList OrientationChoices = {QStringLiteral("portrait"), QStringLiteral("landscape")};

// Frame lines as the format spells them: "all", "none" or a list "left top right bottom".
QString FrameText(unsigned frame)
{
    // Tested before the single lines, so a full frame reads "all" rather than four words. Left and
    // bottom alone give "left bottom".
    if (frame == FrameAll)
        return QStringLiteral("all");
    QStringList lines;
    if (frame & FrameLeft)
        lines << QStringLiteral("left");
    if (frame & FrameTop)
        lines << QStringLiteral("top");
    if (frame & FrameRight)
        lines << QStringLiteral("right");
    if (frame & FrameBottom)
        lines << QStringLiteral("bottom");
    return lines.isEmpty() ? QStringLiteral("none") : lines.join(QLatin1Char(' '));
}

// Reads what FrameText writes, with commas allowed as separators as well. Empty text gives no
// frame, and "none" beside other words has no effect: "none left" is just left. "all" counts only
// when it stands alone; inside a list it is an unknown word and is refused.
bool ParseFrame(const QString &text, unsigned &out, QString *error)
{
    const QString t = text.trimmed().toLower();
    if (t == QLatin1String("all")) {
        out = FrameAll;
        return true;
    }
    unsigned frame = FrameNone;
    for (const QString &line : t.split(QRegularExpression(QStringLiteral("[\\s,]+")), Qt::SkipEmptyParts)) {
        if (line == QLatin1String("none"))
            continue;
        const unsigned bit = line == QLatin1String("left")     ? FrameLeft
                             : line == QLatin1String("top")    ? FrameTop
                             : line == QLatin1String("right")  ? FrameRight
                             : line == QLatin1String("bottom") ? unsigned(FrameBottom)
                                                               : unsigned(FrameNone);
        if (!bit) {
            if (error)
                *error = QStringLiteral("\"all\", \"none\" or lines left, top, right and bottom");
            return false;
        }
        frame |= bit;
    }
    // Stored only after the last word was recognised, so "left middle" does not leave half a frame
    // behind.
    out = frame;
    return true;
}

} // namespace

TReportDesignModel::TReportDesignModel(TReportTemplate report) : m_report(std::move(report))
{
}

// The bands present, from top to bottom of the design. Group headers run from the first group
// inwards and the footers in reverse, so groups nest around the data: two groups give header 0,
// header 1, data, footer 1, footer 0.
std::vector<TBandRef> TReportDesignModel::Bands() const
{
    std::vector<TBandRef> bands;
    const auto add = [&](const std::optional<TReportBand> &b, BandKind kind, int group = -1) {
        if (b)
            bands.push_back({kind, group});
    };
    add(m_report.Title, BandKind::Title);
    add(m_report.PageHeader, BandKind::PageHeader);
    for (size_t i = 0; i < m_report.Groups.size(); ++i)
        add(m_report.Groups[i].Header, BandKind::GroupHeader, int(i));
    add(m_report.Data, BandKind::Data);
    // Tests before it decrements, because a size_t index counted down past zero would wrap around
    // and never end the loop.
    for (size_t i = m_report.Groups.size(); i-- > 0;)
        add(m_report.Groups[i].Footer, BandKind::GroupFooter, int(i));
    add(m_report.Summary, BandKind::Summary);
    add(m_report.PageFooter, BandKind::PageFooter);
    return bands;
}

const TReportBand *TReportDesignModel::Band(const TBandRef &band) const
{
    // The cast only shares the lookup with MutableBand, which changes nothing itself; the result
    // is const again for the caller.
    return const_cast<TReportDesignModel *>(this)->MutableBand(band);
}

// The pointer leads into the template itself. It must not be kept across adding or removing a
// group or removing the band, since those move or destroy what it points to.
TReportBand *TReportDesignModel::MutableBand(const TBandRef &band)
{
    if (band.Kind == BandKind::GroupHeader || band.Kind == BandKind::GroupFooter) {
        // Checked before the index is used, so a reference left over from a removed last group
        // gives null instead of reading past the end.
        if (band.Group < 0 || size_t(band.Group) >= m_report.Groups.size())
            return nullptr;
        std::optional<TReportBand> &b = band.Kind == BandKind::GroupHeader ? m_report.Groups[size_t(band.Group)].Header
                                                                           : m_report.Groups[size_t(band.Group)].Footer;
        return b ? &*b : nullptr;
    }
    std::optional<TReportBand> &b = SlotOf(m_report, band.Kind);
    return b ? &*b : nullptr;
}

bool TReportDesignModel::AddBand(BandKind kind)
{
    // Group bands come in through AddGroup, as they need a condition to belong to.
    if (kind == BandKind::GroupHeader || kind == BandKind::GroupFooter)
        return false;
    std::optional<TReportBand> &slot = SlotOf(m_report, kind);
    // At most one band of each of these kinds; an existing one is kept with its objects.
    if (slot)
        return false;
    TReportBand band;
    band.Height = kind == BandKind::Title ? 15 : 8;
    slot = std::move(band);
    Changed();
    return true;
}

// Appends the group, so it becomes the innermost one, with a header and a footer of 7 mm each.
// Returns its index, or -1 with the reason when the limit of 16 is reached or the condition is
// empty or does not parse.
int TReportDesignModel::AddGroup(const QString &condition, QString *error)
{
    if (m_report.Groups.size() >= size_t(MaxGroups)) {
        if (error)
            *error = QStringLiteral("more than %1 groups").arg(MaxGroups);
        return -1;
    }
    QString message;
    auto compiled = TExpression::Parse(condition, &message);
    // Blank text is tested separately to give a plain message instead of whatever the parser says
    // about it.
    if (condition.trimmed().isEmpty() || !compiled) {
        if (error)
            *error = condition.trimmed().isEmpty() ? QStringLiteral("the condition is missing") : message;
        return -1;
    }
    TReportGroup group;
    group.Condition = condition.trimmed();
    // Must stay the parsed form of Condition; SetBandProperty replaces the two together as well.
    group.CompiledCondition = std::move(compiled);
    group.RepeatHeader = true;
    group.Header = TReportBand{7, {}};
    group.Footer = TReportBand{7, {}};
    m_report.Groups.push_back(std::move(group));
    Changed();
    return int(m_report.Groups.size()) - 1;
}

// The objects of the band go with it. For a group band only that half is cleared: the group keeps
// its condition and its other band, and later groups keep their numbers. RemoveGroup takes out the
// whole group.
bool TReportDesignModel::RemoveBand(const TBandRef &band)
{
    if (!Band(band))
        return false;
    if (band.Kind == BandKind::GroupHeader)
        m_report.Groups[size_t(band.Group)].Header.reset();
    else if (band.Kind == BandKind::GroupFooter)
        m_report.Groups[size_t(band.Group)].Footer.reset();
    else
        SlotOf(m_report, band.Kind).reset();
    Changed();
    return true;
}

bool TReportDesignModel::RemoveGroup(int group)
{
    if (group < 0 || size_t(group) >= m_report.Groups.size())
        return false;
    // Later groups move down by one, so a band or object reference into group 2 means another
    // group once group 1 is gone. References held by the caller must be fetched again.
    m_report.Groups.erase(m_report.Groups.begin() + group);
    Changed();
    return true;
}

// The width of one column, the limit for every object. An A4 page upright with margins of 10 mm,
// two columns and a gap of 5 gives (190 - 5) / 2 = 92.5 mm. Never below 1, even when margins and
// gaps use up the page, so that Clamp always has a valid range.
double TReportDesignModel::PrintableWidth() const
{
    const TReportPage &page = m_report.Page;
    const double width = page.PrintedSize().width() - page.MarginLeft - page.MarginRight;
    return std::max(1.0, (width - (page.Columns - 1) * page.ColumnGap) / std::max(1, page.Columns));
}

// One more than the highest number in use in any band, whatever the letter case. Gaps are not
// filled: Memo1 and Memo7 give Memo8.
QString TReportDesignModel::FreeObjectName() const
{
    int highest = 0;
    // At most nine digits, so the number fits an int and adding one cannot overflow. A name with
    // more digits is ignored.
    static const QRegularExpression memo(QStringLiteral("^memo(\\d{1,9})$"), QRegularExpression::CaseInsensitiveOption);
    for (const TReportBand *b : m_report.AllBands())
        for (const TReportObject &o : b->Objects) {
            const auto m = memo.match(o.Name);
            if (m.hasMatch())
                highest = std::max(highest, m.captured(1).toInt());
        }
    return QStringLiteral("Memo%1").arg(highest + 1);
}

// Brings an object inside its band and column. The size is limited first, because the room left
// for the position depends on it, and std::clamp needs an upper limit no lower than the lower one.
// In a band 8 mm high, an object at Y 5 with height 6 keeps its height and moves up to Y 2.
void TReportDesignModel::Clamp(TReportObject &o, const TReportBand &band) const
{
    const double width = PrintableWidth();
    o.Width = std::clamp(o.Width, 0.0, width);
    o.Height = std::clamp(o.Height, 0.0, std::max(band.Height, 0.0));
    o.X = std::clamp(o.X, 0.0, width - o.Width);
    o.Y = std::clamp(o.Y, 0.0, std::max(0.0, band.Height - o.Height));
}

// The text is parsed before the band is touched, so a text with a broken expression adds nothing
// and error says why. A missing band gives no object and no message.
std::optional<TObjectRef> TReportDesignModel::AddText(const TBandRef &band, const QString &text, const QRectF &rect,
                                                      QString *error)
{
    TReportBand *b = MutableBand(band);
    if (!b)
        return std::nullopt;
    TReportObject o;
    QString message;
    o.Compiled = TTextTemplate::Parse(text, &message);
    if (!o.Compiled) {
        if (error)
            *error = message;
        return std::nullopt;
    }
    o.Name = FreeObjectName();
    o.Text = text;
    // A rectangle dragged up or to the left has a negative size; normalising turns it round to the
    // same area.
    const QRectF r = rect.normalized();
    o.X = r.x();
    o.Y = r.y();
    o.Width = r.width();
    o.Height = r.height();
    Clamp(o, *b);
    b->Objects.push_back(std::move(o));
    Changed();
    return TObjectRef{band, int(b->Objects.size()) - 1};
}

std::optional<TObjectRef> TReportDesignModel::AddField(const TBandRef &band, const QString &field, const QRectF &rect)
{
    // A field name is a bare identifier: anything else would be read as an expression.
    static const QRegularExpression identifier(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]{0,63}$"));
    // Up to 64 characters of letters, digits and underscore, not starting with a digit. "Name"
    // becomes the text "[Name]", while "a+b" is refused.
    if (!identifier.match(field).hasMatch())
        return std::nullopt;
    return AddText(band, QLatin1Char('[') + field + QLatin1Char(']'), rect);
}

bool TReportDesignModel::RemoveObject(const TObjectRef &object)
{
    TReportBand *b = MutableBand(object.Band);
    if (!b || object.Index < 0 || size_t(object.Index) >= b->Objects.size())
        return false;
    // Objects behind it move down by one, so the indexes held for them are out of date afterwards.
    b->Objects.erase(b->Objects.begin() + object.Index);
    Changed();
    return true;
}

const TReportObject *TReportDesignModel::Object(const TObjectRef &object) const
{
    return const_cast<TReportDesignModel *>(this)->MutableObject(object);
}

// Valid only until objects are added to or removed from the band, or the band itself goes.
TReportObject *TReportDesignModel::MutableObject(const TObjectRef &object)
{
    TReportBand *b = MutableBand(object.Band);
    if (!b || object.Index < 0 || size_t(object.Index) >= b->Objects.size())
        return nullptr;
    return &b->Objects[size_t(object.Index)];
}

// Empty for a missing band just as for a band without objects.
std::vector<TObjectRef> TReportDesignModel::Objects(const TBandRef &band) const
{
    std::vector<TObjectRef> refs;
    if (const TReportBand *b = Band(band))
        for (size_t i = 0; i < b->Objects.size(); ++i)
            refs.push_back({band, int(i)});
    return refs;
}

// Goes through SetGeometry and so stops at the edges: an object at X 2 moved by -5 ends at X 0
// with its width unchanged.
bool TReportDesignModel::Move(const TObjectRef &object, double dx, double dy)
{
    const TReportObject *o = Object(object);
    if (!o)
        return false;
    return SetGeometry(object, QRectF(o->X + dx, o->Y + dy, o->Width, o->Height));
}

bool TReportDesignModel::SetGeometry(const TObjectRef &object, const QRectF &rect)
{
    TReportObject *o = MutableObject(object);
    // NaN or infinity would survive or upset the clamping below, so such a rectangle is refused
    // before anything is written.
    if (!o || !std::isfinite(rect.x()) || !std::isfinite(rect.y()) || !std::isfinite(rect.width())
        || !std::isfinite(rect.height()))
        return false;
    const QRectF r = rect.normalized();
    o->Width = r.width();
    o->Height = r.height();
    o->X = r.x();
    o->Y = r.y();
    // The stored geometry can differ from the one asked for, so a caller that draws the object
    // should read it back.
    Clamp(*o, *MutableBand(object.Band));
    Changed();
    return true;
}

// The names are the keys that ObjectProperty and SetObjectProperty compare against. A new property
// needs an entry here and a branch in both of them.
std::vector<TPropertyInfo> TReportDesignModel::ObjectProperties()
{
    return {{QStringLiteral("name"), PropertyKind::Text, {}},
            {QStringLiteral("x"), PropertyKind::Number, {}},
            {QStringLiteral("y"), PropertyKind::Number, {}},
            {QStringLiteral("width"), PropertyKind::Number, {}},
            {QStringLiteral("height"), PropertyKind::Number, {}},
            {QStringLiteral("text"), PropertyKind::Text, {}},
            {QStringLiteral("font.family"), PropertyKind::Text, {}},
            {QStringLiteral("font.size"), PropertyKind::Number, {}},
            {QStringLiteral("font.bold"), PropertyKind::Flag, {}},
            {QStringLiteral("font.italic"), PropertyKind::Flag, {}},
            {QStringLiteral("font.underline"), PropertyKind::Flag, {}},
            {QStringLiteral("align"), PropertyKind::Choice, AlignChoices},
            {QStringLiteral("valign"), PropertyKind::Choice, VAlignChoices},
            {QStringLiteral("frame"), PropertyKind::Text, {}},
            {QStringLiteral("frameWidth"), PropertyKind::Number, {}},
            {QStringLiteral("fill"), PropertyKind::Colour, {}},
            {QStringLiteral("color"), PropertyKind::Colour, {}},
            {QStringLiteral("format"), PropertyKind::Text, {}},
            {QStringLiteral("hideZero"), PropertyKind::Flag, {}},
            {QStringLiteral("wordWrap"), PropertyKind::Flag, {}},
            {QStringLiteral("stretch"), PropertyKind::Flag, {}}};
}

// The condition and the two flags belong to the group, not to one band. Header and footer of a
// group therefore show the same values, and a change through one shows in the other.
std::vector<TPropertyInfo> TReportDesignModel::BandProperties(const TBandRef &band)
{
    std::vector<TPropertyInfo> props = {{QStringLiteral("height"), PropertyKind::Number, {}}};
    if (band.Kind == BandKind::GroupHeader || band.Kind == BandKind::GroupFooter) {
        props.push_back({QStringLiteral("condition"), PropertyKind::Text, {}});
        props.push_back({QStringLiteral("newPage"), PropertyKind::Flag, {}});
        props.push_back({QStringLiteral("repeatHeader"), PropertyKind::Flag, {}});
    }
    return props;
}

// The keys of ReportProperty and SetReportProperty. Columns are the one whole number; margins and
// the gap take fractions.
std::vector<TPropertyInfo> TReportDesignModel::ReportProperties()
{
    return {{QStringLiteral("name"), PropertyKind::Text, {}},
            {QStringLiteral("defaultFont"), PropertyKind::Text, {}},
            {QStringLiteral("page.size"), PropertyKind::Choice, SizeChoices},
            {QStringLiteral("page.orientation"), PropertyKind::Choice, OrientationChoices},
            {QStringLiteral("page.marginLeft"), PropertyKind::Number, {}},
            {QStringLiteral("page.marginTop"), PropertyKind::Number, {}},
            {QStringLiteral("page.marginRight"), PropertyKind::Number, {}},
            {QStringLiteral("page.marginBottom"), PropertyKind::Number, {}},
            {QStringLiteral("page.columns"), PropertyKind::Whole, {}},
            {QStringLiteral("page.columnGap"), PropertyKind::Number, {}}};
}

QString TReportDesignModel::ObjectProperty(const TObjectRef &object, const QString &name) const
{
    const TReportObject *o = Object(object);
    if (!o)
        return {};
    // QStringList::value gives empty text for an index outside the list, so an enum value without
    // a name does no harm here.
    const auto choice = [](const QStringList &choices, int i) { return choices.value(i); };
    if (name == QLatin1String("name"))
        return o->Name;
    if (name == QLatin1String("x"))
        return NumberText(o->X);
    if (name == QLatin1String("y"))
        return NumberText(o->Y);
    if (name == QLatin1String("width"))
        return NumberText(o->Width);
    if (name == QLatin1String("height"))
        return NumberText(o->Height);
    if (name == QLatin1String("text"))
        return o->Text;
    if (name == QLatin1String("font.family"))
        return o->Font.Family;
    if (name == QLatin1String("font.size"))
        return NumberText(o->Font.Size);
    if (name == QLatin1String("font.bold"))
        return FlagText(o->Font.Bold);
    if (name == QLatin1String("font.italic"))
        return FlagText(o->Font.Italic);
    if (name == QLatin1String("font.underline"))
        return FlagText(o->Font.Underline);
    if (name == QLatin1String("align"))
        return choice(AlignChoices, int(o->Align));
    if (name == QLatin1String("valign"))
        return choice(VAlignChoices, int(o->VerticalAlign));
    if (name == QLatin1String("frame"))
        return FrameText(o->Frame);
    if (name == QLatin1String("frameWidth"))
        return NumberText(o->FrameWidth);
    // Empty text stands for no fill, and SetObjectProperty reads it back that way.
    if (name == QLatin1String("fill"))
        return o->Fill ? o->Fill->name() : QString();
    if (name == QLatin1String("color"))
        return o->Color.name();
    if (name == QLatin1String("format"))
        return o->Format;
    if (name == QLatin1String("hideZero"))
        return FlagText(o->HideZero);
    if (name == QLatin1String("wordWrap"))
        return FlagText(o->WordWrap);
    if (name == QLatin1String("stretch"))
        return FlagText(o->Stretch);
    // An unknown name gives the same empty text as a missing object or an empty value; the getter
    // does not tell them apart.
    return {};
}

bool TReportDesignModel::SetObjectProperty(const TObjectRef &object, const QString &name, const QString &value, QString *error)
{
    TReportObject *o = MutableObject(object);
    if (!o) {
        if (error)
            *error = QStringLiteral("no such object");
        return false;
    }
    // Edits go to a copy, which replaces the object only once the value has passed. The branches
    // may therefore assign before ok is looked at.
    TReportObject edited = *o;
    bool ok = true;
    // These helpers share ok and the error text, so a branch below needs just one call to check
    // and assign a simple value.
    const auto number = [&](double &field, double min, double max) { ok = ParseNumber(value, min, max, field, error); };
    const auto flag = [&](bool &field) { ok = ParseFlag(value, field, error); };
    const auto pick = [&](const QStringList &choices, auto &field) {
        // Compared in lower case, as the alignment lists are written, so "Center" is accepted. On
        // a miss the error text lists the choices.
        const int i = choices.indexOf(value.trimmed().toLower());
        ok = i >= 0;
        if (ok)
            field = static_cast<std::remove_reference_t<decltype(field)>>(i);
        else if (error)
            *error = choices.join(QStringLiteral(", "));
    };
    const auto limit = [&](int length) {
        // Counts the text as typed, before the branches trim it.
        ok = value.size() <= length;
        if (!ok && error)
            *error = QStringLiteral("at most %1 characters").arg(length);
    };
    if (name == QLatin1String("name")) {
        limit(100);
        edited.Name = value.trimmed();
    } else if (name == QLatin1String("x")) {
        // Only the range of the file format is checked here; the band's own limits follow at the
        // end. A width of 500 in a 190 mm column passes, is stored as 190 and pulls X to 0.
        number(edited.X, 0, MaxLength);
    } else if (name == QLatin1String("y")) {
        number(edited.Y, 0, MaxLength);
    } else if (name == QLatin1String("width")) {
        number(edited.Width, 0, MaxLength);
    } else if (name == QLatin1String("height")) {
        number(edited.Height, 0, MaxLength);
    } else if (name == QLatin1String("text")) {
        QString message;
        // Text and compiled form are replaced together, since a stale compiled form would no
        // longer match the text shown. A text that does not parse or exceeds 8192 characters
        // leaves both as they were.
        auto compiled = TTextTemplate::Parse(value, &message);
        ok = compiled != nullptr && value.size() <= 8192;
        if (!ok && error)
            *error = compiled ? QStringLiteral("the text is too long") : message;
        edited.Text = value;
        edited.Compiled = std::move(compiled);
    } else if (name == QLatin1String("font.family")) {
        limit(100);
        edited.Font.Family = value.trimmed();
    } else if (name == QLatin1String("font.size")) {
        number(edited.Font.Size, 1, 200);
    } else if (name == QLatin1String("font.bold")) {
        flag(edited.Font.Bold);
    } else if (name == QLatin1String("font.italic")) {
        flag(edited.Font.Italic);
    } else if (name == QLatin1String("font.underline")) {
        flag(edited.Font.Underline);
    } else if (name == QLatin1String("align")) {
        pick(AlignChoices, edited.Align);
    } else if (name == QLatin1String("valign")) {
        pick(VAlignChoices, edited.VerticalAlign);
    } else if (name == QLatin1String("frame")) {
        ok = ParseFrame(value, edited.Frame, error);
    } else if (name == QLatin1String("frameWidth")) {
        number(edited.FrameWidth, 0, 10);
    } else if (name == QLatin1String("fill")) {
        QColor c;
        // Blank text removes the fill; ok is still true from its start value. Otherwise the colour
        // is taken only if it parses.
        if (value.trimmed().isEmpty())
            edited.Fill.reset();
        else if ((ok = ParseColour(value, c, error)))
            edited.Fill = c;
    } else if (name == QLatin1String("color")) {
        ok = ParseColour(value, edited.Color, error);
    } else if (name == QLatin1String("format")) {
        // The length is that of the text as typed, while the format test and the stored value use
        // the trimmed text.
        ok = value.size() <= 40 && IsValidNumberFormat(value.trimmed());
        if (!ok && error)
            *error = QStringLiteral("a number format such as \"%2.2f\"");
        edited.Format = value.trimmed();
    } else if (name == QLatin1String("hideZero")) {
        flag(edited.HideZero);
    } else if (name == QLatin1String("wordWrap")) {
        flag(edited.WordWrap);
    } else if (name == QLatin1String("stretch")) {
        flag(edited.Stretch);
    } else {
        if (error)
            *error = QStringLiteral("unknown property \"%1\"").arg(name.left(40));
        return false;
    }
    if (!ok)
        return false;
    // Runs after every property, not just the geometry, so the object is back within its band
    // whichever value was edited.
    Clamp(edited, *MutableBand(object.Band));
    *o = std::move(edited);
    Changed();
    return true;
}

QString TReportDesignModel::BandProperty(const TBandRef &band, const QString &name) const
{
    const TReportBand *b = Band(band);
    if (!b)
        return {};
    if (name == QLatin1String("height"))
        return NumberText(b->Height);
    if (band.Kind != BandKind::GroupHeader && band.Kind != BandKind::GroupFooter)
        return {};
    // The index needs no check here: Band() above returned a band, which it does only for a group
    // that exists.
    const TReportGroup &g = m_report.Groups[size_t(band.Group)];
    if (name == QLatin1String("condition"))
        return g.Condition;
    if (name == QLatin1String("newPage"))
        return FlagText(g.NewPage);
    if (name == QLatin1String("repeatHeader"))
        return FlagText(g.RepeatHeader);
    return {};
}

bool TReportDesignModel::SetBandProperty(const TBandRef &band, const QString &name, const QString &value, QString *error)
{
    TReportBand *b = MutableBand(band);
    if (!b) {
        if (error)
            *error = QStringLiteral("no such band");
        return false;
    }
    // The three group properties are recognised only for group bands; for another band they end as
    // unknown properties.
    const bool group = band.Kind == BandKind::GroupHeader || band.Kind == BandKind::GroupFooter;
    if (name == QLatin1String("height")) {
        double height = 0;
        if (!ParseNumber(value, 0, MaxLength, height, error))
            return false;
        // Set before the objects are clamped, as Clamp reads the new height. From 20 mm down to
        // 10, an object at Y 12 with height 6 moves to Y 4; one 15 mm high is cut to 10 and starts
        // at Y 0.
        b->Height = height;
        // Objects that no longer fit are shifted up and shortened, as they would be when dragged.
        for (TReportObject &o : b->Objects)
            Clamp(o, *b);
    } else if (group && name == QLatin1String("condition")) {
        QString message;
        auto compiled = TExpression::Parse(value, &message);
        // The old condition stays in force until the new one has parsed; only then are text and
        // compiled form replaced.
        if (value.trimmed().isEmpty() || !compiled) {
            if (error)
                *error = value.trimmed().isEmpty() ? QStringLiteral("the condition is missing") : message;
            return false;
        }
        m_report.Groups[size_t(band.Group)].Condition = value.trimmed();
        m_report.Groups[size_t(band.Group)].CompiledCondition = std::move(compiled);
    } else if (group && name == QLatin1String("newPage")) {
        // Written straight into the group, which is possible because ParseFlag leaves its target
        // alone when it refuses the text.
        if (!ParseFlag(value, m_report.Groups[size_t(band.Group)].NewPage, error))
            return false;
    } else if (group && name == QLatin1String("repeatHeader")) {
        if (!ParseFlag(value, m_report.Groups[size_t(band.Group)].RepeatHeader, error))
            return false;
    } else {
        if (error)
            *error = QStringLiteral("unknown property \"%1\"").arg(name.left(40));
        return false;
    }
    Changed();
    return true;
}

QString TReportDesignModel::ReportProperty(const QString &name) const
{
    const TReportPage &p = m_report.Page;
    if (name == QLatin1String("name"))
        return m_report.Name;
    if (name == QLatin1String("defaultFont"))
        return m_report.DefaultFont;
    if (name == QLatin1String("page.size"))
        return p.SizeName;
    // Empty for an orientation number outside the list.
    if (name == QLatin1String("page.orientation"))
        return OrientationChoices.value(int(p.Orientation));
    if (name == QLatin1String("page.marginLeft"))
        return NumberText(p.MarginLeft);
    if (name == QLatin1String("page.marginTop"))
        return NumberText(p.MarginTop);
    if (name == QLatin1String("page.marginRight"))
        return NumberText(p.MarginRight);
    if (name == QLatin1String("page.marginBottom"))
        return NumberText(p.MarginBottom);
    if (name == QLatin1String("page.columns"))
        return QString::number(p.Columns);
    if (name == QLatin1String("page.columnGap"))
        return NumberText(p.ColumnGap);
    return {};
}

bool TReportDesignModel::SetReportProperty(const QString &name, const QString &value, QString *error)
{
    // The whole template is copied, since a page setting can only be judged together with the
    // others. The copy replaces the model at the end or is dropped.
    TReportTemplate edited = m_report;
    TReportPage &p = edited.Page;
    bool ok = true;
    if (name == QLatin1String("name")) {
        ok = value.size() <= 200;
        edited.Name = value.trimmed();
    } else if (name == QLatin1String("defaultFont")) {
        ok = value.size() <= 100;
        edited.DefaultFont = value.trimmed();
    } else if (name == QLatin1String("page.size")) {
        const int i = SizeChoices.indexOf(value.trimmed());
        ok = i >= 0;
        if (ok)
            p.SizeName = SizeChoices[i];
    } else if (name == QLatin1String("page.orientation")) {
        const int i = OrientationChoices.indexOf(value.trimmed().toLower());
        ok = i >= 0;
        if (ok)
            p.Orientation = PageOrientation(i);
    } else if (name.startsWith(QLatin1String("page.margin"))) {
        // Pointers and names stand in the same order, so the index of the name picks the field. An
        // unknown name starting with "page.margin" gives -1, and the && then stops before the
        // array is read.
        double *targets[] = {&p.MarginLeft, &p.MarginTop, &p.MarginRight, &p.MarginBottom};
        const int i = QStringList{QStringLiteral("page.marginLeft"), QStringLiteral("page.marginTop"),
                                  QStringLiteral("page.marginRight"), QStringLiteral("page.marginBottom")}
                          .indexOf(name);
        ok = i >= 0 && ParseNumber(value, 0, 200, *targets[i], error);
    } else if (name == QLatin1String("page.columns")) {
        double columns = 0;
        // Parsed as a fraction and then compared with its floor, so "2" and "2.0" are accepted and
        // "2.5" is refused instead of being cut to 2.
        ok = ParseNumber(value, 1, 12, columns, error) && columns == std::floor(columns);
        p.Columns = int(columns);
    } else if (name == QLatin1String("page.columnGap")) {
        ok = ParseNumber(value, 0, 100, p.ColumnGap, error);
    } else {
        if (error)
            *error = QStringLiteral("unknown property \"%1\"").arg(name.left(40));
        return false;
    }
    if (!ok) {
        // ParseNumber has already named the allowed range; this general text serves the branches
        // that set none, such as an unknown page size.
        if (error && error->isEmpty())
            *error = QStringLiteral("\"%1\" is not a value of %2").arg(value.left(40), name);
        return false;
    }
    // The page must keep room for its columns, as the file format demands.
    QString reason;
    // Receives the template read back and is then dropped: only the success of reading counts
    // here, and the edited copy is what the model keeps.
    TReportTemplate check;
    if (!ReadTemplate(WriteTemplate(edited), check, &reason)) {
        if (error)
            *error = reason;
        return false;
    }
    m_report = std::move(edited);
    Changed();
    return true;
}

// The model itself stays unchanged and can be edited further. On false, error carries the reason
// given by ReadTemplate.
bool TReportDesignModel::Finish(TReportTemplate &out, QString *error) const
{
    // Written and read back: exactly what the next opening of the file will see.
    return ReadTemplate(WriteTemplate(m_report), out, error);
}
