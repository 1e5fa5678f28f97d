#pragma once
// The temperature-screening records of a terminal attached by USB and their photos ("测温记录管理"):
// the logic is TTemperaturePhotos over a frame exchange; the window adds the record type to choose
// and shows temperature, type and mask as the operator reads them.
#include "management/photos/temperaturephotos.h"
#include "management/photos/ui/photolistdialog.h"

class QComboBox;

class TFrmphotomang2 : public TPhotoListDialog
{
    Q_OBJECT
public:
    // photoFolder: AttPic of the program folder.
    TFrmphotomang2(OperatorInterface &op, TerminalFrameExchange &exchange, const QString &photoFolder, QWidget *parent = nullptr);

    TTemperaturePhotos logic;
    QComboBox *C_type = nullptr;

    void btnS_ReadInfoClick();
    void btnS_ReadFileClick();
    void btnS_DelselClick();
    void btnS_DelallClick();
    void img6load() override;

protected:
    void FormShow() override;

private:
    int RowOf(const QVariant &key) const override;
    void ShowRows();
};
