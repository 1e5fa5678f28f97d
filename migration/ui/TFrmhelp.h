#pragma once
#include <QDialog>

class QLabel;

// The help picture, in a window that takes the picture's size.
class TFrmhelp : public QDialog
{
    Q_OBJECT
public:
    explicit TFrmhelp(const QPixmap &picture, QWidget *parent = nullptr);
    QLabel *Image1 = nullptr;
};
