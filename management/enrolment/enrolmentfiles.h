#pragma once
// Where the editor's temporary pictures and the face template made from a photo lie: a folder of
// this run that only its owner can read, removed when the program ends (a photo is personal data and
// the program folder may be shared). The placeholder picture stays in the program folder.
#include <QString>

// The folder, with a trailing "/"; created at the first use.
QString EnrolmentTempFolder();
// Removes the folder with its files; the next use makes a new one (each test case starts empty).
void ResetEnrolmentTempFolder();

QString PhotoFaceTemplatePath(); // template.fac
QString DialogPicturePath();     // Temp.jpg: the picture handed to a photo dialog, a camera snapshot
QString EditorPhotoPath();       // tempPic.jpg: the picture handed back to the editor
// Images/Temp.png of the program folder: offered when there is no photo; never deleted.
QString PhotoPlaceholderPath();
