#pragma once
// The templates that scanner, network and face enrolment leave for the editor's save (the editor's
// enrolment state holds them, kept until overwritten; its flags say which are valid), and their rows
// in UserFinger.
#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>

struct TEnrolledTemplates
{
    static constexpr int PressBytes = 256;
    static constexpr int StoredPressBytes = 169; // of each press in the stored row
    static constexpr int FingerRowBytes = 2 * StoredPressBytes;

    // Finger 0 first press, finger 0 second press, finger 1 first press, finger 1 second press.
    std::array<std::array<std::uint8_t, PressBytes>, 4> presses{};
    QByteArray face; // the enrolled face template, as long as it arrived

    std::uint8_t *press(int finger, int n) { return presses[static_cast<std::size_t>(finger * 2 + n)].data(); }
    const std::uint8_t *press(int finger, int n) const { return presses[static_cast<std::size_t>(finger * 2 + n)].data(); }
    // The stored form of a finger: the first 169 bytes of the first press, then of the second.
    QByteArray fingerRow(int finger) const;
};

// UserFinger.Fingerid of the face template of an online enrolment (kind 10 or 11) on a terminal type:
// 13 for the types that keep faces as photo templates, else the kind.
int FaceTemplateFingerId(int kind, const QString &terminalType);

// Inserts or replaces one UserFinger row. False when the id is not an employee number or the
// database refuses the row.
bool StoreUserFinger(const QString &userId, int fingerId, const QByteArray &templ);

// The editor's save of one enrolled template: kind 0 or 1 the finger (no row when it is all zeros;
// with the one-to-many check on, the template also joins the cache), 10 or 11 the face template of
// the online enrolment on the current terminal. True when a row was written.
bool SaveUserTemplate(int kind, const QString &userId, const TEnrolledTemplates &templates);
