#pragma once
// The comparison photos of the connected terminal ("比对图像管理"): the logic is TComparePhotos over
// the picture commands of the device layer; the window shows its list with the employee's name and
// whether the photo is downloaded, and the picture of the current row.
#include "management/photos/comparephotos.h"
#include "management/photos/ui/photolistdialog.h"

class Tfrmphotomang : public TPhotoListDialog
{
    Q_OBJECT
public:
    // label: the terminal's text for the progress lines ("<number>(<name>)").
    Tfrmphotomang(OperatorInterface &op, const QString &label, QWidget *parent = nullptr);

    qint64 deviceid = 0; // the terminal's machine number, set by the opener
    TComparePhotos logic;

    void btnS_ReadInfoClick();
    void btnS_ReadFileClick();
    void btnS_DelselClick();
    void btnS_DelallClick();
    void img6load() override;

private:
    // The list's row of a grid key (its running number), -1 when none.
    int RowOf(const QVariant &key) const override;
    void ShowRows();
};
