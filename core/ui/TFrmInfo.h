#pragma once
#include "core/ui/TCaptionDialog.h"

class QLabel;
class QPushButton;

// The information box: a picture, a message that sizes the box, and an OK button.
class TFrmInfo : public TCaptionDialog
{
    Q_OBJECT
public:
    explicit TFrmInfo(QWidget *parent = nullptr);

    QLabel *Image1 = nullptr;
    QLabel *Label1 = nullptr; // the message; keeps the caller's text (tag 1)
    QPushButton *Button1 = nullptr;

    // Picture n is Images/Alert_<n>.png of the program folder; without the file the built-in one stays.
    void SetPicture(int picture);

protected:
    void FormShow() override;
    bool FormKeyDown(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
};

// The modal information box. Returns when the operator has closed it.
void ShowInfo(const QString &caption, const QString &text, int picture);
