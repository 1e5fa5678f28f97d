#pragma once
#include <QString>

// Unit words for durations, read by the attendance reports.
struct TSyshint
{
    QString Hour;
    QString Minute;
    QString Day;
};
extern TSyshint SysHint;

// The item meaning "all" that heads the operator and employee pickers.
extern QString SelAllText;

// The texts of the current language that the whole program uses besides the window's own captions.
struct TMainTexts
{
    QString msgBoxCaption;
    QString sureBoxCaption;
    QString selAll;
    QString leaveStaff;
    QString disposeRecord; // marks a record to be removed in the attendance calculation
    TSyshint sysHint;
};
TMainTexts LoadMainTexts();
// Sets MsgBoxCaption, SureBoxCaption, SelAllText and SysHint from them.
void ApplyMainTexts(const TMainTexts &texts);

// The first steps of a language change: the name is stored in Att.ini at once and becomes the language
// every lookup reads, Qt's own texts and the locale included, then FontSet is read from the file's [LanguageOptions]. A font value that is not
// a plain integer stops the change there (the name stays stored); error then says which value.
bool ChangeLanguage(const QString &language, QString *error = nullptr);
