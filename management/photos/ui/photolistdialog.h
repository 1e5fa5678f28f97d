#pragma once
// What both photo windows show: the list of photo heads in a grid, the picture of the current row,
// the gauge and the four buttons (read the list, download the selected photos, delete the current
// photo, delete all). The windows fill the grid's in-memory table from their logic's rows.
#include "core/db/gridmodel.h"
#include "core/db/query.h"
#include "core/ui/TCaptionDialog.h"

#include <memory>

class QHBoxLayout;
class QProgressBar;
class TGridView;

class TPhotoListDialog : public TCaptionDialog
{
    Q_OBJECT
public:
    QPushButton *btnS_ReadInfo = nullptr, *btnS_ReadFile = nullptr, *btnS_Delsel = nullptr, *btnS_Delall = nullptr;
    TGridView *cxgrdbtblvwGrid1 = nullptr;
    QLabel *img6 = nullptr;
    QProgressBar *gPB_1 = nullptr;

    TMemTable kbmtbl1;
    TGridModel &Model() { return *m_model; }
    // The picture shown, empty when none is.
    QString ShownPicture() const { return m_shownPicture; }

protected:
    // fields: the in-memory table's fields ("id i; ..."); key: its key field.
    TPhotoListDialog(const QString &name, const QString &caption, const QString &fields, const QString &key, QWidget *parent);

    // A row above the grid for the window's own choices (empty unless a window puts something there).
    QHBoxLayout *TopRow() const { return m_topRow; }
    // The keys of the selected rows in the list's order, and of the current row.
    QVariantList SelectedKeys() const;
    QVariant CurrentKey() const;
    // The logic's row of a grid key (-1 for none), and the rows of the selected keys that have one.
    virtual int RowOf(const QVariant &key) const = 0;
    QList<int> SelectedRows() const;
    template <class Row, class Id> static int IndexOfId(const QList<Row> &rows, const Id &id)
    {
        for (int r = 0; r < rows.size(); ++r)
            if (rows[r].id == id)
                return r;
        return -1;
    }
    // Shows the picture file (nothing for an empty path or a file that is not a picture).
    void ShowPicture(const QString &path);
    void SetGauge(int position, int maximum);

    // The grid was clicked: the picture of the current row.
    virtual void img6load() = 0;
    void resizeEvent(QResizeEvent *event) override;

    std::unique_ptr<TGridModel> m_model;

private:
    QWidget *m_body = nullptr;
    QHBoxLayout *m_topRow = nullptr;
    QString m_shownPicture;
};
