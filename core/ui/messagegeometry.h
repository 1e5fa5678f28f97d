#pragma once
#include <QPixmap>
#include <QSize>
#include <QStyle>

class QLabel;
class QWidget;

// The information and confirmation boxes grow with their message: a label wider than 210 pixels
// widens the box by its width - 190, one higher than 46 pixels makes it higher by its height - 46.
inline constexpr int MessageLabelFitWidth = 210;
inline constexpr int MessageLabelFitHeight = 46;
QSize GrownMessageBoxSize(const QSize &box, const QSize &label);

// Sizes a message label to its text (line breaks of language texts included).
void FitMessageLabel(QLabel *label);

// Images/Alert_<n>.png of the program folder; a null picture when the file is missing.
QPixmap AlertPicture(int picture);

// The picture (32 x 32 at (15, 40), the style's built-in one until a file replaces it) and the
// message label (at (messageLeft, 46), keeping the caller's text) that both boxes show.
struct TMessageControls
{
    QLabel *picture;
    QLabel *message;
};
TMessageControls AddMessageControls(QWidget *box, QStyle::StandardPixmap builtInPicture, int messageLeft);
