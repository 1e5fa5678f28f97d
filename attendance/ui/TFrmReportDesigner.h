#pragma once
// The report designer: the band and object tree, the page with its bands where objects are placed,
// moved and sized with the mouse, the property editor and a preview from the current data. All
// editing goes through TReportDesignModel; the window only draws it and passes gestures on. Save
// accepts the dialog with the designed template; Cancel leaves whatever was opened untouched.
#include "attendance/report/reportdesignmodel.h"
#include "attendance/report/reportlayout.h"

#include <QDialog>
#include <functional>
#include <optional>

class OperatorInterface;
class QComboBox;
class QLabel;
class QPushButton;
class QScrollArea;
class QTabWidget;
class QTableWidget;
class QTreeWidget;
class QTreeWidgetItem;
class TDesignPageView;

class TFrmReportDesigner : public QDialog
{
    Q_OBJECT
public:
    // Lays a template out over the data the report will print (for the preview tab).
    using Preparer = std::function<bool(const TReportTemplate &report, TPreparedReport &out, QString *error)>;

    // Messages (a refused value, a template that would not save) go to op.
    TFrmReportDesigner(TReportTemplate report, QStringList fields, Preparer prepare, OperatorInterface &op,
                       QWidget *parent = nullptr);
    ~TFrmReportDesigner() override;

    TReportDesignModel &Model() { return m_model; }
    // The designed template, after the dialog was accepted.
    const TReportTemplate &Designed() const { return m_designed; }

    // What the operator's buttons do, callable by tests.
    void SelectBand(const TBandRef &band);
    void SelectObject(const TObjectRef &object);
    std::optional<TObjectRef> SelectedObject() const { return m_object; }
    void AddTextObject();  // B_AddText: a text object in the selected band
    void AddFieldObject(); // B_AddField: the field chosen in CB_Field
    void AddGroup();       // B_AddGroup: a group over the field chosen in CB_Field
    void DeleteSelected(); // B_Delete
    bool Save();           // B_Save: false (and a message) when the template would not read back
    void ShowPreview();    // the preview tab, from the current data

    // Sets a property of the selection through the property editor's table, as typing does.
    bool EditProperty(const QString &name, const QString &value);

    QTreeWidget *Tree() const { return TreeBands; }
    QTableWidget *Properties() const { return GridProperties; }
    TDesignPageView *PageView() const { return m_view; }
    QTabWidget *Tabs() const { return PageControl1; }

private:
    void Rebuild(); // tree, page and properties after a change
    void FillTree();
    void FillProperties();
    void PropertyEdited(int row, int column);
    void Inform(const QString &text);

    TReportDesignModel m_model;
    QStringList m_fields;
    Preparer m_prepare;
    OperatorInterface &m_op;
    TReportTemplate m_designed;
    std::optional<TBandRef> m_band;
    std::optional<TObjectRef> m_object;
    bool m_filling = false;

    QTreeWidget *TreeBands = nullptr;
    QTableWidget *GridProperties = nullptr;
    QTabWidget *PageControl1 = nullptr;
    QScrollArea *ScrollDesign = nullptr;
    TDesignPageView *m_view = nullptr;
    QLabel *PreviewImage = nullptr;
    QComboBox *CB_Field = nullptr;
    QComboBox *CB_Band = nullptr;
    QPushButton *B_AddBand = nullptr, *B_AddGroup = nullptr, *B_AddText = nullptr, *B_AddField = nullptr, *B_Delete = nullptr,
                *B_Save = nullptr, *B_Cancel = nullptr;

    friend class TDesignPageView;
};

// The page of the designer: the bands stacked in print order, each under a caption strip, drawn at a
// scale; pressing on an object selects it, dragging moves it, dragging its lower right corner sizes it.
class TDesignPageView : public QWidget
{
    Q_OBJECT
public:
    TDesignPageView(TFrmReportDesigner &owner, QWidget *parent);

    static constexpr double PxPerMm = 3.0;
    static constexpr int StripHeight = 18; // the band's caption strip, pixels

    // Where a band's area and an object lie in the widget, pixels.
    QRectF BandArea(const TBandRef &band) const;
    QRectF ObjectArea(const TObjectRef &object) const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    std::optional<TObjectRef> ObjectAt(const QPointF &at) const;
    std::optional<TBandRef> BandAt(const QPointF &at) const;

    TFrmReportDesigner &m_owner;
    enum class Drag { None, Move, Size } m_drag = Drag::None;
    QPointF m_last;
    QRectF m_startRect; // mm, the object's rectangle when the drag began
    QPointF m_start;
};
