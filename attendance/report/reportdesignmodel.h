#pragma once
#include "attendance/report/reporttemplate.h"

#include <QByteArray>
#include <QRectF>
#include <QStringList>
#include <optional>
#include <vector>

// The report designer's editing, without a window: bands and groups added and removed, text and field
// objects placed, moved and sized, every property of the template format set by name from its text
// form. The designer window draws the model and sends the operator's gestures here; tests drive it
// directly. Every change keeps the template such that its file reads back.

enum class BandKind { Title, PageHeader, GroupHeader, Data, GroupFooter, Summary, PageFooter };

struct TBandRef
{
    BandKind Kind = BandKind::Data;
    int Group = -1; // for group headers and footers: the group's index
    bool operator==(const TBandRef &) const = default;
};

struct TObjectRef
{
    TBandRef Band;
    int Index = -1;
    bool operator==(const TObjectRef &) const = default;
};

// How a property's text is read: the editor offers a matching widget.
enum class PropertyKind { Text, Number, Whole, Flag, Choice, Colour };

struct TPropertyInfo
{
    QString Name;
    PropertyKind Kind = PropertyKind::Text;
    QStringList Choices; // for Choice
};

class TReportDesignModel
{
public:
    explicit TReportDesignModel(TReportTemplate report);

    const TReportTemplate &Template() const { return m_report; }
    bool Modified() const { return m_modified; }

    // The bands that exist, in the order they print (title, page header, group headers outer to
    // inner, data, group footers inner to outer, summary, page footer).
    std::vector<TBandRef> Bands() const;
    const TReportBand *Band(const TBandRef &band) const;

    // A band of its kind where the template has none (not for group bands). False when it exists.
    bool AddBand(BandKind kind);
    // A new innermost group over `condition` with a header and a footer; its index, -1 when the
    // condition does not parse or the template has as many groups as it may.
    int AddGroup(const QString &condition, QString *error = nullptr);
    // Removes a band and its objects; removing a group's header or footer leaves the group.
    bool RemoveBand(const TBandRef &band);
    bool RemoveGroup(int group);

    // A text object at `rect` (mm inside the band), clipped into the band; named "Memo<n>" with the
    // first free n. Null when the band does not exist or the text does not parse.
    std::optional<TObjectRef> AddText(const TBandRef &band, const QString &text, const QRectF &rect, QString *error = nullptr);
    // A text object showing one field of the data: "[field]".
    std::optional<TObjectRef> AddField(const TBandRef &band, const QString &field, const QRectF &rect);
    bool RemoveObject(const TObjectRef &object);
    const TReportObject *Object(const TObjectRef &object) const;
    std::vector<TObjectRef> Objects(const TBandRef &band) const;

    // Moves by (dx, dy) mm or gives the object a new rectangle; both are kept inside the band's width and
    // height, and the page's printable width.
    bool Move(const TObjectRef &object, double dx, double dy);
    bool SetGeometry(const TObjectRef &object, const QRectF &rect);

    // The properties of objects, bands (height), groups and the page, by the template format's names
    // ("x", "font.size", "frame", "page.orientation", "condition").
    static std::vector<TPropertyInfo> ObjectProperties();
    static std::vector<TPropertyInfo> BandProperties(const TBandRef &band);
    static std::vector<TPropertyInfo> ReportProperties();
    QString ObjectProperty(const TObjectRef &object, const QString &name) const;
    bool SetObjectProperty(const TObjectRef &object, const QString &name, const QString &value, QString *error);
    QString BandProperty(const TBandRef &band, const QString &name) const;
    bool SetBandProperty(const TBandRef &band, const QString &name, const QString &value, QString *error);
    QString ReportProperty(const QString &name) const;
    bool SetReportProperty(const QString &name, const QString &value, QString *error);

    // The template as it will be written, compiled; false with the reason when it would not read back.
    bool Finish(TReportTemplate &out, QString *error) const;

    // The printable width of the page, mm: objects are placed inside it.
    double PrintableWidth() const;

private:
    TReportBand *MutableBand(const TBandRef &band);
    TReportObject *MutableObject(const TObjectRef &object);
    QString FreeObjectName() const;
    void Clamp(TReportObject &object, const TReportBand &band) const;
    void Changed() { m_modified = true; }

    TReportTemplate m_report;
    bool m_modified = false;
};
