#pragma once
// What the employee editor's enrolment pages show while the enrolment logic runs. The fingerprint
// and face pages implement it; the logic never reaches for a widget.
#include "management/enrolment/enrolledtemplates.h"

#include <QImage>
#include <QString>

enum class InfoColour { Blue, Red };

class EnrolmentPageView
{
public:
    virtual ~EnrolmentPageView() = default;
    // The scanner or terminal status line (the fingerprint page's Label21).
    virtual void ShowStatus(const QString &text, InfoColour colour) = 0;
    // The instruction line (L_Info): prompts in blue, failures in red.
    virtual void ShowInstruction(const QString &text, InfoColour colour) = 0;
    // A line of the page's log (the fingerprint page's mmo1, the face page's Memo1); Clear empties it.
    virtual void AppendLog(const QString &line) = 0;
    virtual void ClearLog() = 0;
    // The picture of a press: 0 the first (Image2), 1 the second (Image3); a null image clears it.
    virtual void ShowPress(int press, const QImage &image) = 0;
    // The read-only ticks of the first (0) and second (1) finger.
    virtual void SetFingerTicked(int finger, bool ticked) = 0;
    // While a scanner enrolment runs the pages and the save button are disabled.
    virtual void SetEnrolling(bool running) = 0;
    // The main window's status text (shown while the template cache loads).
    virtual void ShowMainStatus(const QString &text) { Q_UNUSED(text) }
};

// The editor's enrolment flags and the templates they speak of (fields of the employee editor).
struct TEnrolmentFlags
{
    // What scanner, network and face enrolment left for the editor's save, kept until overwritten;
    // the flags below say which are valid.
    TEnrolledTemplates templates;

    bool enro = false;       // a finger was enrolled since the editor opened or took a new employee
    bool enro1 = false;      // the first finger (0) waits in the enrolled-template buffers
    bool enro2 = false;      // the second finger (1)
    bool enroFace = false;   // an online face enrolment waits in the enrolled face template
    bool enroFace2 = false;  // a face template made from a photo was stored
    bool ViewFPFlag = false; // a template may have changed: the template overview is re-read on close

    // The five enrolment flags (not ViewFPFlag), as a new employee starts.
    void clearEnrolment() { enro = enro1 = enro2 = enroFace = enroFace2 = false; }
};
