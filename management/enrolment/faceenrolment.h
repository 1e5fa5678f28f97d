#pragma once
// The face page's logic: the face terminals, online face enrolment on one of them, and the face
// template made from a photo file (template.fac: F1 F2 F2 F4, then the JPEG's bytes).
#include "management/enrolment/enrolmentview.h"

#include <QStringList>

class OperatorInterface;

// The online face terminals (types of the face families), as "number(name)" entries.
QStringList FaceTerminalList();

// Online face enrolment of an employee on the terminal of an entry (waits while the employee shows
// his face there). The template waits in flags.templates.face with enroFace set; lines go to the
// page's log. True when a template arrived.
bool EnrollFaceOnline(const QString &terminalEntry, const QString &userId, EnrolmentPageView &view, TEnrolmentFlags &flags,
                      OperatorInterface &op);

// The text that refuses a picture: section FrmEditUser, key "errorphoto".
QString ErrorPhotoText();

// Limits of a photo that becomes a face template.
inline constexpr int PhotoTemplateMinPixels = 140;
inline constexpr int PhotoTemplateMaxPixels = 1000;
inline constexpr qint64 PhotoTemplateMaxBytes = 512000;

// Writes template.fac from a JPEG photo within the limits ("Msg95" in the log); a file that is no
// JPEG picture or lies outside them gets the "errorphoto" text and no template. True when written.
bool MakePhotoFaceTemplate(const QString &photoFile, EnrolmentPageView &view);

// Stores a waiting template.fac as the employee's face row (finger id 13) and removes the file;
// enroFace2 and ViewFPFlag are set. False when there is none or the row could not be written.
bool StorePhotoFaceTemplate(const QString &userId, TEnrolmentFlags &flags);
// Removes a template.fac that no save took: it was made for an employee whose editing was left, and
// must never become the face of the next employee saved.
void DiscardPhotoFaceTemplate();

// The photo button: choose a picture, make the template, and, for an employee already stored
// (modify mode), store it at once. In add mode it waits for the editor's save.
bool UploadFacePhoto(const QString &userId, bool modifyMode, EnrolmentPageView &view, TEnrolmentFlags &flags,
                     OperatorInterface &op);
