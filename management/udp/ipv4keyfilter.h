#pragma once
// The key filter of the address editors of the set-up dialog (IP, mask, gateway, server IP, DNS):
// one pure function from the editor's text, caret and selection and the key pressed to the editor's
// new text and caret, so the window only applies what it returns. Typing digits closes an octet of
// three digits with a dot by itself, octets above 255 become 255, and a pasted text must be an
// address.
#include <QChar>
#include <QString>

// Control characters of the keys the filter knows besides digits and ".".
constexpr char16_t IpKeyBackspace = 8;
constexpr char16_t IpKeyCopy = 3;   // Ctrl+C
constexpr char16_t IpKeyPaste = 22; // Ctrl+V

struct TIpEditState
{
    QString text;
    int selStart = 0; // the caret when nothing is selected
    int selLength = 0;
};

struct TIpKeyOutcome
{
    bool keyPasses = false; // false: the key was refused (the text may still have been tidied)
    QString text;           // the editor's text afterwards (the key applied when it passed)
    int caret = 0;
};

// clipboard: the clipboard's text, looked at for Ctrl+C and Ctrl+V only. A passing Ctrl+C changes
// nothing here; the window copies the selection.
TIpKeyOutcome FilterIpv4Key(const TIpEditState &state, QChar key, const QString &clipboard = {});

// The filter of the machine-number and port editors: digits, "." and Backspace.
bool NumberKeyPasses(QChar key);

// True when the system's inet_addr conversion gives a value other than INADDR_NONE, so the shortened
// forms it accepts ("10.1") pass and 255.255.255.255 does not.
bool CheckIP(const QString &text);
// True when the text is an integer greater than 0.
bool IsNumberic(const QString &text);
// How often part occurs in text.
int SubCount(const QString &text, const QString &part);
// True when typing character at position, replacing selected (which starts at position), would give
// the octet there more than three digits or a value above 255.
bool InsertOFF(const QString &text, int position, const QString &selected, QChar character);
