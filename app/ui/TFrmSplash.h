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

    // Shows the percentage and handles the messages waiting, so that the window paints; no pause.
    // The program's own steps before the main window's creation (the splash itself, the data module).
    void ShowProgress(int percent);
    // A step of the main window's creation: the percentage shown, then messages handled for
    // SplashPumpMs, which lets the window repaint and answer while the start-up works.
    void Step(int percent);

    static constexpr int SplashPumpMs = 50;
};
