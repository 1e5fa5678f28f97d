#pragma once
#include <QColor>
#include <QString>

class QAbstractButton;
class QFont;
class QLabel;
class QWidget;

// Applies the language's font and texts to a dialog: the form's caption from "<form>.Caption" in the
// form's own section, then every named control by its kind ("<control>.Caption", list boxes and
// drop-down lists "<control>.Items.Text", a grid's columns "<column>.Caption"), each with its current text as the
// default. Labels with the property "tag" = 1 keep their text. A list or drop-down list shared by forms
// of different sections names the section (and name) of its items in the properties "itemsSection" and
// "itemsName". Every dialog calls it first when it is shown.
void TranslateForm(QWidget *form);
// The same for the named controls below root only, with the texts of the given section: a page of the
// main window translates its own controls with the window's section.
void TranslateControls(QWidget *root, const QString &section);

// Check boxes and radio buttons size themselves to their caption: the caption's width in the given
// font, plus the control's height (the box) and a margin.
void FitButtonToCaption(QAbstractButton *button, const QFont &measureFont, int margin = 10);

// The colour of the caption-bar text; the main window sets it to its ribbon's group-header colour.
extern QColor CaptionBarTextColor;

// Sets up a dialog's caption bar: the caption label shows the form's caption, centred; the picture
// takes Images/Title.png of the program folder when present; the form's background turns white.
void InitCaptionBar(QWidget *form, QLabel *captionLabel, QLabel *captionPicture);

// Lets the window follow the mouse as if its title bar were dragged. Returns false when the window
// system cannot move it itself; the caller then moves the window with the mouse events.
bool StartWindowDrag(QWidget *window);
