#pragma once
#include <QString>
#include <QStringList>

// Interface font and the code page of texts exchanged with terminals, from the language file.
struct TFontSet
{
    QString Name = QStringLiteral("宋体");
    int Size = 9;
    int CharSet = 1;
    int CodePage = 0;
};
extern TFontSet FontSet;

// Captions of the information and confirmation boxes.
extern QString MsgBoxCaption;
extern QString SureBoxCaption;

// The language in use: the name of its file in Languages/ without ".lng" (the language list's text).
QString CurrentLanguage();
void SetCurrentLanguage(const QString &language);

// The language files present, by name, in file-name order.
QStringList ListLanguages();
QString LanguageFilePath(const QString &language);

// One text of the current language file. The parsed file is kept and read again when it changed on disk
// (size, modification time), so a changed file counts at the next call. The four characters \r\n in a value stand for a line break; an empty value, a value of
// escapes alone, a missing key or file all give the default.
QString TranslateText(const QString &section, const QString &key, const QString &defaultText);

// The main window's section: the ribbon's captions and the texts the tab pages share with it.
inline const QString MainSection = QStringLiteral("FrmMain");

// Fills the printf-style placeholders of a language text (%d, %s, %5.1f ...) with the arguments in
// order; "%%" is a percent sign. A text from a language file never decides how many values are read:
// missing arguments leave their placeholders empty and extra ones are ignored.
QString FormatText(const QString &format, const QStringList &args);

// The line-break rule of language values on its own.
QString ExpandLineBreaks(const QString &value);
