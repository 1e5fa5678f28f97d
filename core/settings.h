#pragma once
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>

class IniFile;

// The system settings record, filled from Att.ini at start-up.
struct TBaseSet
{
    bool AutoDisconnect = true;
    std::uint32_t COM_RespTimeout = 3;
    std::uint32_t NET_RespTimeout = 5;
    std::uint32_t RS485DelayTime = 250;
    bool EnableLog = false;
    int NetPort = 5010;
    int FACENETPORT = 33302;
    QString DownloadTime1, DownloadTime2, DownloadTime3, DownloadTime4, DownloadTime5;
    QString NextDownloadTime;
    bool EnableExport = false;
    QString ExportPath; // ends with "/" or is empty
    int LenNumber = 0;
    QString FormatTime;
    bool EnableStatus = false;
    int LenStatus = 0;
    bool EnableSensorID = false;
    int LenSensorID = 0;
    int SpaceCharIndex = 1;
    QString LoginUserName = QStringLiteral("ADMIN");
    bool Enable1N = true;
    bool LoadedFP = false;
    bool AutoBackupDB = true;
    bool ViewTenFinger = true;
    QString ntpServer;
    int RealTimeSecond = 5;
    int RealTimeRecordCount = 20;
    QString lastBackupDB;
    int LanguageIndex = -1;
    std::uint32_t DelayTime = 20;
    int ExportOrder = 0;
    bool IsFahrenheit = false;
    bool IsTemperature = false;
    bool IsMask = false;
    int TimezoneIndex = -1; // index of the time zone used for terminal clocks; -1 none
};

extern TBaseSet BaseSet;

inline const QString DefaultLanguage = QStringLiteral("Chinese");
inline const QString DefaultNtpServer = QStringLiteral("pool.ntp.org");

QString AttIniPath();
// Att.ini holds the scrambled connection string: a new file is readable by its owner only.
IniFile AttIni();

// The database used when Att.ini names none: the embedded SQLite file in the program folder.
QString DefaultConnectionString();

// The installation's language as a Windows language id, from a POSIX locale name ("zh_CN.UTF-8").
// 1033 when the locale is unknown.
int WindowsLanguageId(const QString &posixLocale);
// The operator's locale from LC_ALL, LC_MESSAGES or LANG.
QString SystemLocaleName();

// What the main window does at its points of LoadSettings: apply a language by its index in the
// language list (the list's change event), and run the setup wizard on the first run.
struct SettingsHooks
{
    std::function<void(int languageIndex)> applyLanguage;
    std::function<void(const QString &language)> runSetupWizard;
    QString localeName; // empty: SystemLocaleName()
};

// What LoadSettings decides besides BaseSet.
struct LoadedSettings
{
    bool firstRun = false;
    bool minimiseOnClose = false;  // the tray check box
    int realTimeIntervalMs = 5000; // the real-time monitor's timer
    QString language;              // [System] Language after the first-run choice
    QString dbConnection;          // the connection string in use (clear text)
    // Att.ini exists but cannot be read: why. Its settings then take their defaults for this run and
    // the start does not count as a first start.
    QString unreadable;
};

// Reads Att.ini into BaseSet (its time zone index included) in the established order, with its clamps and write-backs.
LoadedSettings LoadSettings(const QStringList &languageList, const SettingsHooks &hooks = {});

// The tray check box writes [System] MinClose at once; closing the window reads it.
void SaveMinimiseOnClose(bool minimise);
bool MinimiseOnClose();
