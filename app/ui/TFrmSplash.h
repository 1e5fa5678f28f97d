#pragma once
#include <QWidget>

class QLabel;

// The window shown while the program starts: a picture and the progress of the start-up in percent.
class TFrmSplash : public QWidget
{
    Q_OBJECT
public:
    explicit TFrmSplash(QWidget *parent = nullptr);

    QLabel *Image1 = nullptr;
    QLabel *Label1 = nullptr; // "n%"

    // Shows the step's percentage and lets the window repaint.
    void Step(int percent);

    static constexpr int SplashPumpMs = 50;
};
