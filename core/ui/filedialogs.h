#pragma once
// The program's file dialogs. They are Qt's own dialogs, never the desktop's: a desktop (portal) dialog
// knows nothing of the program's language, while Qt's follows the translations and the locale of the
// language in use (core/qttranslations.h), its modification dates included.
#include <QString>

class QFileDialog;
class QWidget;

enum class FileChoice {
    Open,  // an existing file
    Save,  // a file to write, existing or not
    Folder // an existing folder
};

// Makes the dialog one of the kind, in Qt's own form with the language's sizes and dates.
void PrepareFileDialog(QFileDialog &dialog, FileChoice choice);

// Shows such a dialog and returns the chosen path, empty when the operator cancelled. filter is in Qt's
// form ("Text (*.txt);;All (*)"); startPath is a folder, or a file that the dialog selects in its folder.
QString ChooseFile(QWidget *parent, FileChoice choice, const QString &caption, const QString &startPath,
                   const QString &filter = {});
