#pragma once
// The comparison photos of a connected terminal ("比对图像管理") without a window, over the picture
// commands of the device layer (devicecomm/settingswrappers.h): the list of photo heads, which the
// result dispatcher fills into the session while the heads arrive and hands over at the end, the download into AttPic
// (the dispatcher writes AttPic/<key>.jpg), and the deletes. The opener has connected the terminal
// (ConnectForOperation with toComparePhotos) and resets it when the dialog closes.
#include "core/operatorinterface.h"
#include "devicecomm/settingswrappers.h"

#include <QObject>
#include <QString>

class TDM;

// AttPic of the program folder, ending with "/": where both photo dialogs keep the photos.
QString AttPicFolder();

// The key of the delete request that deletes every photo: nine bytes 0xFF.
inline const QString DeleteAllComparePhotosKey = QString(18, QLatin1Char('F'));

class TComparePhotos : public QObject
{
    Q_OBJECT
public:
    // label: the terminal's text for the progress lines ("<number>(<name>)").
    TComparePhotos(OperatorInterface &op, const QString &label, QObject *parent = nullptr);

    // The list (kbmtbl1), in the order the heads arrived; ids from 1.
    const QList<TPhotoHead> &rows() const { return m_photos.kbmtbl1; }
    // The calculated columns of a row: the employee's name (none for employee 0 or an unknown one)
    // and whether its photo has been downloaded.
    QString UserName(TDM &dm, const TPhotoHead &row) const;
    bool Saved(const TPhotoHead &row) const;
    int gaugePosition() const { return m_photos.gPB_1; }
    int gaugeMaximum() const { return m_gaugeMaximum; }

    // "Get image information": the count, then every head. A failure leaves the list empty or partial.
    void ReadInfo();
    // "Get selected images": each selected row's photo; a failed one stays missing.
    void ReadSelected(const QList<int> &selectedRows);
    // "Delete selected images": the current row only; a refused delete changes nothing.
    void DeleteSelected(int currentRow);
    // "Delete all images" after the operator's confirmation: every photo on the terminal, and of the
    // local photos those of the listed rows (other terminals' photos in AttPic stay).
    void DeleteAll(const QString &caption, const QString &question);

    QString PhotoPath(const TPhotoHead &row) const;
    // The picture to show for the current row (empty: none).
    QString img6load(int currentRow) const;

signals:
    void rowsChanged();
    void gaugeChanged(int position, int maximum);

private:
    void setGauge(int position, int maximum);

    OperatorInterface &m_op;
    QString m_label;
    int m_gaugeMaximum = 0;
    TPhotoDialogValues m_photos; // the terminal's picture list as it was read
};
