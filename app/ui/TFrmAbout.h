#pragma once
#include "core/ui/TCaptionDialog.h"

class QLabel;
class QPushButton;

// The about box: the product, its installed version and the maker.
class TFrmAbout : public TCaptionDialog
{
    Q_OBJECT
public:
    explicit TFrmAbout(QWidget *parent = nullptr);

    QLabel *Label1 = nullptr; // product
    QLabel *Label2 = nullptr; // version (tag 1: filled from UpdateClient.ini)
    QLabel *Label3 = nullptr; // maker
    QPushButton *S_OK = nullptr;

protected:
    void FormShow() override;
};
