#pragma once
// The language texts of the records tab and the record files, looked up once per command: the
// language lookup reads its file at every call, which a loop over many rows must not do.
#include "core/language.h"

#include <QString>

inline QString RecordResourceText(const char *key, const char *defaultText)
{
    return TranslateText(QStringLiteral("Resource"), QString::fromLatin1(key), QString::fromUtf8(defaultText));
}

inline QString RecordMessageText(const char *key, const char *defaultText)
{
    return TranslateText(QStringLiteral("Message"), QString::fromLatin1(key), QString::fromUtf8(defaultText));
}

// The texts a check-in row is shown with: verification modes, mask states and the reasons a door
// stayed shut.
struct RecordTexts
{
    QString finger;         // AttFlag0 "指纹", followed by the finger number
    QString finger1;        // AttFlag1
    QString finger2;        // AttFlag2
    QString password;       // AttFlag3
    QString card;           // AttFlag4
    QString face;           // AttFlag5
    QString iris;           // AttFlag6
    QString invalid;        // AttFlag9
    QString maskOff;        // MaskType1
    QString maskOn;         // MaskType2
    QString maskUnknown;    // MaskType3
    QString badTemperature; // WhynoOpen1
    QString noMask;         // WhynoOpen2
    QString noRight;        // WhynoOpen3

    // The texts of the current language.
    static RecordTexts Load();
};
