#pragma once
#include "core/db/dataset.h"

#include <QAbstractTableModel>
#include <QItemSelectionModel>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class IniFile;
class TQuery;

// A colour the way the database and the language files keep one: 0x00BBGGRR.
using TColor = int;
inline constexpr TColor clSilver = 0xC0C0C0;
inline constexpr TColor clAqua = 0xFFFF00;
inline constexpr TColor clRed = 0x0000FF;
inline constexpr TColor clLime = 0x00FF00;
inline constexpr TColor clYellow = 0x00FFFF;
inline constexpr TColor clInfoBk = 0xE1FFFF; // the tooltip colour
inline constexpr TColor clWhite = 0xFFFFFF;

// One row of a grid as its text and colour functions read it.
class TGridRow
{
public:
    TGridRow(const TDataSet &dataSet, const DataRow &row, int index) : m_dataSet(dataSet), m_row(row), m_index(index) {}
    QVariant value(int field) const;
    QVariant value(const QString &field) const { return value(m_dataSet.fieldIndex(field)); }
    // The value as the program shows it (date-times "yyyy-MM-dd HH:mm:ss", null as empty text).
    QString text(const QString &field) const;
    int index() const { return m_index; } // the row's position in the grid

private:
    const TDataSet &m_dataSet;
    const DataRow &m_row;
    int m_index;
};

// One column of a grid. A column without a text function shows its field's value; a field of the
// Boolean kind shows a tick.
struct TGridColumn
{
    TGridColumn() = default;
    TGridColumn(QString name, QString caption, QString field)
        : name(std::move(name)), caption(std::move(caption)), field(std::move(field))
    {
    }

    QString name;    // the column's own name: the language key of its caption is "<name>.Caption"
    QString caption; // the designed caption
    QString field;   // the dataset field it shows
    bool visible = true;
    bool sortable = false; // the operator may order the grid's rows on its field
    int width = 80;
    std::function<QString(const TGridRow &row)> text;
    std::function<std::optional<TColor>(const TGridRow &row)> colour; // background; none: the grid's own
};

// The table model of every grid: the rows of a dataset of the data module (an in-memory table or a query)
// in the dataset's view order (its active index, then its filter) or in an order of the grid's own, with
// the grid's columns, its selection by key and its column layout in Att.ini. The grid follows every
// change of its dataset, whoever makes it, at the next turn of the event loop. It reads nothing beyond what the view asks for: a
// query opened on demand (TQuery::openOnDemand) is read on in pages as the grid scrolls down, and a cell
// is formatted only when the view paints it.
//
//   TGridModel model(&DM->MemRecord2);
//   model.setKeyField("Lsh");
//   model.addColumn({"cxGridDBTableView1Lsh", "流水号", "Lsh"});
//   model.addColumn({"cxGridDBTableView1Errorshow", "错误描述", "Errorshow"}).colour = ErrorColour;
//   model.setLayoutKey("RecordTableView");
//   model.loadLayout();                       // the visible columns kept in Att.ini
//   grid->setGridModel(&model);               // a TGridView (core/ui) shows it
//   ... the dataset changed: model.refresh(); the selected rows: model.selectedKeys()
//
// A result that may be large (records, logs, employees): query.setSql("select ... order by Checktime");
// query.openOnDemand(TGridModel::PageRows); then TGridModel model(&query). Short lists open whole
// (query.open()): a result read on demand keeps a connection of its own.
class TGridModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Role {
        ColourRole = Qt::UserRole + 1, // the cell's background as a TColor; invalid for the grid's own
        KeyRole,                       // the row's key value
    };
    // Rows read from a query on demand at a time.
    static constexpr int PageRows = 256;

    explicit TGridModel(TDataSet *dataSet, QObject *parent = nullptr);

    TDataSet *dataSet() const { return m_dataSet; }

    // Columns.
    void setColumns(std::vector<TGridColumn> columns);
    TGridColumn &addColumn(TGridColumn column);
    const std::vector<TGridColumn> &columns() const { return m_columns; }
    const TGridColumn &column(int index) const { return m_columns.at(static_cast<size_t>(index)); }
    int columnOfField(const QString &field) const; // the first column showing it, -1 when none
    void setColumnVisible(int column, bool visible);
    void setColumnWidth(int column, int width);
    void showAllColumns();
    // Captions from the language file: "<name>.Caption" in the form's section, the current caption as default.
    void translateCaptions(const QString &section);

    // The visible columns kept in Att.ini, section FormSetting, under the grid's key: one character per
    // column in column order, "1" for a visible column. Applying a text makes column i visible exactly
    // when character i is "1"; columns beyond the text keep their state. A grid without a key keeps no layout.
    void setLayoutKey(const QString &key) { m_layoutKey = key; }
    QString layoutKey() const { return m_layoutKey; }
    QString visibilityText() const;
    void applyVisibilityText(const QString &text);
    // A missing or empty value changes nothing.
    void loadLayout(const IniFile &ini);
    void loadLayout();
    // A grid without columns leaves the stored value as it is; false when nothing was written.
    bool saveLayout(IniFile &ini) const;
    bool saveLayout() const;

    // Rows. The grid follows every change of the dataset by itself (rows added, edited or removed, another
    // order or filter), keeping the selection and the current row by key, without moving the dataset's
    // cursor. refresh does it at once, and moves the dataset's cursor to the current row.
    void refresh();
    void setFilter(RowPredicate predicate); // null: every row
    // Orders the rows on the dataset's fields ("Udept;Uid"). A query read on demand is read to its end
    // first, since an order covers every row.
    void setOrder(const QString &fields);
    // An order of the grid's own (the operator's click on a column header): the rows on a sortable
    // column's field, compared by the field's own type, rows of equal values in the dataset's order.
    // The dataset and whoever else reads it keep their order. A query read on demand is read to its end
    // first. A column that is not sortable, or shows no field, leaves the order as it is.
    bool canSort(int column) const;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
    void clearSort();
    int sortColumn() const { return m_sortColumn; } // -1: the dataset's order
    Qt::SortOrder sortOrder() const { return m_sortOrder; }

    // Selection: rows are selected whole, several at once; the view shares this selection model. The
    // current row is the dataset's current record. The keys are taken when the selection changes, so
    // they stay right while the dataset changes, and refresh selects them again.
    void setKeyField(const QString &field) { m_keyField = field; }
    QString keyField() const { return m_keyField; }
    QItemSelectionModel *selectionModel() { return &m_selection; }
    QVariant keyOf(int row) const;
    int rowOfKey(const QVariant &key) const;                     // -1 when no row shown has it
    QVariantList selectedKeys() const { return m_selectedKeys; } // in row order
    int selectedCount() const { return static_cast<int>(m_selectedKeys.size()); }
    void selectKeys(const QVariantList &keys);
    void clearSelection() { m_selection.clearSelection(); }
    QVariant currentKey() const { return m_currentKey; }
    bool setCurrentKey(const QVariant &key);

    // Rows read from the database since the query opened; cells formatted since the model was made (or
    // since resetCounters).
    qint64 rowsRead() const;
    qint64 cellsFormatted() const { return m_cellsFormatted; }
    int firstRowFormatted() const { return m_firstRowFormatted; } // -1 when none
    int lastRowFormatted() const { return m_lastRowFormatted; }   // -1 when none
    void resetCounters();

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool canFetchMore(const QModelIndex &parent) const override;
    void fetchMore(const QModelIndex &parent) override;

signals:
    // Visibility, widths or captions of the columns changed.
    void columnsChanged();

private:
    void resolveFields();
    void followDataSet();
    void reset(bool moveCursor);
    void sortRows();
    // The dataset's row shown at a row of the grid; null when there is none.
    const DataRow *rowAt(int row) const;
    void currentRowChanged(const QModelIndex &current, const QModelIndex &previous);
    void takeSelectedKeys();
    QVariant keyAt(int row, int field) const;

    TDataSet *m_dataSet;
    TQuery *m_query; // the dataset when it is a query, which may be read on demand
    std::vector<TGridColumn> m_columns;
    std::vector<int> m_fields; // field index per column, -1 when the dataset lacks it
    QString m_keyField;
    QString m_layoutKey;
    QItemSelectionModel m_selection;
    QVariantList m_selectedKeys;
    QVariant m_currentKey;
    int m_rows = 0; // the rows the views know of
    int m_sortColumn = -1;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
    std::vector<int> m_sorted; // the dataset's view position of each row when sorted
    std::shared_ptr<void> m_observation;
    std::atomic<bool> m_followQueued{false};
    bool m_driving = false;    // the model itself reads on in the dataset
    bool m_keepCursor = false; // following the dataset: the current row does not move its cursor
    mutable qint64 m_cellsFormatted = 0;
    mutable int m_firstRowFormatted = -1;
    mutable int m_lastRowFormatted = -1;
};
