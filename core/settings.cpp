/*
 * Fills the shared BaseSet from Att.ini and returns in LoadedSettings what the caller has to act
 * on itself. LoadSettings works in one pass whose order matters: the language, then the choice
 * made on a first run, then the other settings with their limits and write-backs. On a first run
 * the locale functions turn the operator's locale into a number, which the [LanguageId] section of
 * the same file turns into a language name. The minimise flag also has its own pair of functions
 * that go straight to the file and do not touch BaseSet.
 */
#include "core/settings.h"

#include "core/language.h"
#include "core/scrambler.h"
#include "platform/appdir.h"
#include "platform/inifile.h"

#include <QFileInfo>
#include <QHash>

TBaseSet BaseSet;

namespace {
const QString System = QStringLiteral("System");
const QString Comm = QStringLiteral("CommSetting");
const QString Form = QStringLiteral("FormSetting");
} // namespace

QString AttIniPath()
{
    // The name is appended without a separator, so AppDir() has to end with "/";
    // DefaultConnectionString relies on the same.
    return AppDir() + QStringLiteral("Att.ini");
}

IniFile AttIni()
{
    return IniFile(AttIniPath(), IniFile::SecretMode);
}

QString DefaultConnectionString()
{
    return QStringLiteral("Provider=SQLite;Data Source=") + AppDir() + QStringLiteral("DB/Stellanox.db");
}

QString SystemLocaleName()
{
    // The first variable with a value wins, in the order POSIX gives them; an empty one counts as
    // unset. With none set the result is "C", which WindowsLanguageId answers with 1033.
    for (const char *name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const QString value = qEnvironmentVariable(name);
        if (!value.isEmpty())
            return value;
    }
    return QStringLiteral("C");
}

int WindowsLanguageId(const QString &posixLocale)
{
    // Language (and region) of the locale, without encoding and modifier: "zh_CN.UTF-8@x" -> "zh_CN".
    QString name = posixLocale.section('.', 0, 0).section('@', 0, 0);
    // Names written with a hyphen, such as "pt-BR", then match the table keys too.
    name.replace('-', '_');
    static const QHash<QString, int> byLocale = {
        {"zh_CN", 2052},  {"zh_SG", 4100}, {"zh_TW", 1028}, {"zh_HK", 3076},  {"zh_MO", 5124}, {"en_US", 1033},  {"en_GB", 2057},
        {"en_AU", 3081},  {"en_CA", 4105}, {"en_NZ", 5129}, {"en_IE", 6153},  {"en_ZA", 7177}, {"en_IN", 16393}, {"en_SG", 18441},
        {"en_PH", 13321}, {"fr_FR", 1036}, {"fr_BE", 2060}, {"fr_CA", 3084},  {"fr_CH", 4108}, {"de_DE", 1031},  {"de_CH", 2055},
        {"de_AT", 3079},  {"es_ES", 3082}, {"es_MX", 2058}, {"es_AR", 11274}, {"es_CO", 9226}, {"es_CL", 13322}, {"pt_BR", 1046},
        {"pt_PT", 2070},  {"it_IT", 1040}, {"nl_NL", 1043}, {"nl_BE", 2067},  {"ru_RU", 1049}, {"uk_UA", 1058},  {"pl_PL", 1045},
        {"cs_CZ", 1029},  {"sk_SK", 1051}, {"hu_HU", 1038}, {"ro_RO", 1048},  {"bg_BG", 1026}, {"el_GR", 1032},  {"tr_TR", 1055},
        {"he_IL", 1037},  {"ar_SA", 1025}, {"ar_EG", 3073}, {"ar_AE", 14337}, {"fa_IR", 1065}, {"ja_JP", 1041},  {"ko_KR", 1042},
        {"th_TH", 1054},  {"vi_VN", 1066}, {"id_ID", 1057}, {"ms_MY", 1086},  {"hi_IN", 1081}, {"bn_BD", 2117},  {"ur_PK", 1056},
        {"sv_SE", 1053},  {"da_DK", 1030}, {"nb_NO", 1044}, {"fi_FI", 1035},  {"et_EE", 1061}, {"lv_LV", 1062},  {"lt_LT", 1063},
        {"sr_RS", 9242},  {"hr_HR", 1050}, {"sl_SI", 1060}, {"km_KH", 1107},  {"my_MM", 1109},
    };
    if (const auto it = byLocale.constFind(name); it != byLocale.constEnd())
        return *it;
    // A language without a listed region takes its main region.
    static const QHash<QString, int> byLanguage = {
        {"zh", 2052}, {"en", 1033}, {"fr", 1036}, {"de", 1031}, {"es", 3082}, {"pt", 2070}, {"it", 1040},
        {"nl", 1043}, {"ru", 1049}, {"uk", 1058}, {"pl", 1045}, {"cs", 1029}, {"tr", 1055}, {"ar", 1025},
        {"fa", 1065}, {"ja", 1041}, {"ko", 1042}, {"th", 1054}, {"vi", 1066}, {"id", 1057}, {"ms", 1086},
        {"he", 1037}, {"el", 1032}, {"hu", 1038}, {"ro", 1048}, {"sv", 1053}, {"da", 1030}, {"fi", 1035},
    };
    // "de_LU.UTF-8" is not listed above as "de_LU", so its language part "de" gives 1031. A
    // language missing here as well gives 1033.
    return byLanguage.value(name.section('_', 0, 0), 1033);
}

LoadedSettings LoadSettings(const QStringList &languageList, const SettingsHooks &hooks)
{
    IniFile ini = AttIni();
    LoadedSettings loaded;
    // Starts from the defaults, so a second load keeps nothing of the first. Fields that are not
    // read below, such as NextDownloadTime and LoadedFP, go back to their defaults too.
    BaseSet = TBaseSet{};
    loaded.unreadable = ini.readProblem();

    // This font stands when the language is in the list, unless the applyLanguage hook changes it;
    // an unlisted language resets it below.
    FontSet.Name = QStringLiteral("宋体");
    FontSet.Size = 9;
    FontSet.CharSet = 1;

    loaded.language = ini.readString(System, QStringLiteral("Language"), DefaultLanguage);
    BaseSet.LanguageIndex = static_cast<int>(languageList.indexOf(loaded.language)); // case-sensitive on purpose
    if (BaseSet.LanguageIndex < 0) {
        FontSet = TFontSet{};
        MsgBoxCaption = QStringLiteral("系统提示");
        SureBoxCaption = QStringLiteral("请确认...");
    } else if (hooks.applyLanguage) {
        hooks.applyLanguage(BaseSet.LanguageIndex);
    }

    loaded.minimiseOnClose = ini.readInteger(System, QStringLiteral("MinClose"), 0) == 1;

    // A file that cannot be read tells nothing of earlier starts: it is no reason to set up again.
    if (loaded.unreadable.isEmpty() && ini.readString(System, QStringLiteral("firstTime")).isEmpty()) {
        // Nothing in this function writes firstTime, so this block runs at each load until that
        // key has a value.
        loaded.firstRun = true;
        // The installation language stands in the operator's locale here.
        const int languageId = WindowsLanguageId(hooks.localeName.isEmpty() ? SystemLocaleName() : hooks.localeName);
        // The number is the key to look up: for "zh_CN" the entry 2052 of [LanguageId] is read,
        // and "English" is taken when there is no such entry.
        const QString chosen =
            ini.readString(QStringLiteral("LanguageId"), QString::number(languageId), QStringLiteral("English"));
        ini.writeString(System, QStringLiteral("Language"), chosen);
        loaded.language = chosen;
        // The index has to follow the new choice. The applyLanguage hook may therefore run twice
        // in one load, first for the language read above and then for the chosen one. A choice
        // that is not in the list leaves -1 and no second call.
        BaseSet.LanguageIndex = static_cast<int>(languageList.indexOf(chosen));
        if (BaseSet.LanguageIndex >= 0 && hooks.applyLanguage)
            hooks.applyLanguage(BaseSet.LanguageIndex);
        if (hooks.runSetupWizard)
            hooks.runSetupWizard(ini.readString(System, QStringLiteral("Language"), DefaultLanguage));
    }

    BaseSet.AutoDisconnect = ini.readBool(Comm, QStringLiteral("AutoDisconnect"), true);
    BaseSet.COM_RespTimeout = static_cast<std::uint32_t>(ini.readInteger(Comm, QStringLiteral("COM_RespTimeout"), 3));
    BaseSet.NET_RespTimeout = static_cast<std::uint32_t>(ini.readInteger(Comm, QStringLiteral("NET_RespTimeout"), 5));
    BaseSet.RS485DelayTime = static_cast<std::uint32_t>(ini.readInteger(Comm, QStringLiteral("RS485DelayTime"), 250));

    const int delayTime = ini.readInteger(Comm, QStringLiteral("DelayTime"), 20);
    BaseSet.DelayTime = static_cast<std::uint32_t>(delayTime);
    // 20 is also the value of a missing key, so this puts the key into the file where it can be
    // found and edited. Other values are left as they are.
    if (delayTime == 20)
        ini.writeInteger(Comm, QStringLiteral("DelayTime"), 20);

    BaseSet.EnableLog = ini.readBool(Comm, QStringLiteral("EnableLog"), false);
    BaseSet.NetPort = ini.readInteger(Comm, QStringLiteral("NETPort"), 5010);
    BaseSet.FACENETPORT = ini.readInteger(Comm, QStringLiteral("FACENETPort"), 33302);
    // The loop fills the five separate fields through these pointers: index 0 reads the key
    // DownloadTime1, index 4 reads DownloadTime5.
    QString *downloadTimes[] = {&BaseSet.DownloadTime1, &BaseSet.DownloadTime2, &BaseSet.DownloadTime3, &BaseSet.DownloadTime4,
                                &BaseSet.DownloadTime5};
    for (int i = 0; i < 5; ++i)
        *downloadTimes[i] = ini.readString(Comm, QStringLiteral("DownloadTime%1").arg(i + 1));
    BaseSet.FormatTime = ini.readString(Comm, QStringLiteral("FormatTime"));
    BaseSet.ExportPath = ini.readString(Comm, QStringLiteral("ExportPath"));
    BaseSet.EnableExport = ini.readBool(Comm, QStringLiteral("EnableExport"), false);
    BaseSet.EnableStatus = ini.readBool(Comm, QStringLiteral("EnableStatus"), false);
    BaseSet.EnableSensorID = ini.readBool(Comm, QStringLiteral("EnableSensorID"), false);
    BaseSet.LenNumber = ini.readInteger(Comm, QStringLiteral("LenNumber"), 0);
    BaseSet.LenStatus = ini.readInteger(Comm, QStringLiteral("LenStatus"), 0);
    BaseSet.LenSensorID = ini.readInteger(Comm, QStringLiteral("LenSensorID"), 0);
    BaseSet.SpaceCharIndex = ini.readInteger(Comm, QStringLiteral("SpaceCharIndex"), 1);
    BaseSet.RealTimeSecond = ini.readInteger(Comm, QStringLiteral("RealTimeSecond"), 5);
    BaseSet.RealTimeRecordCount = ini.readInteger(Comm, QStringLiteral("RealTimeRecordCount"), 10);
    BaseSet.lastBackupDB = ini.readString(System, QStringLiteral("DataBackDate"));

    if (BaseSet.RealTimeSecond < 1)
        BaseSet.RealTimeSecond = 1; // the file keeps what the operator wrote
    // Computed after the lower limit is applied, so an entry of 0 or below gives a timer of 1000
    // ms and not 0.
    loaded.realTimeIntervalMs = BaseSet.RealTimeSecond * 1000;

    // Unlike RealTimeSecond, a corrected count is written back. A missing key reads as 10, so it
    // becomes 20 here and in the file; 5000 becomes 2000.
    if (BaseSet.RealTimeRecordCount < 20) {
        BaseSet.RealTimeRecordCount = 20;
        ini.writeInteger(Comm, QStringLiteral("RealTimeRecordCount"), 20);
    } else if (BaseSet.RealTimeRecordCount > 2000) {
        BaseSet.RealTimeRecordCount = 2000;
        ini.writeInteger(Comm, QStringLiteral("RealTimeRecordCount"), 2000);
    }

    if (!BaseSet.ExportPath.isEmpty()) {
        QString path = BaseSet.ExportPath;
        if (path.endsWith('/'))
            path.chop(1);
        // Keeps the rule that ExportPath is empty or ends with "/": both "/srv/out" and
        // "/srv/out/" become "/srv/out/" if the path exists. A path that does not exist becomes
        // empty, and so does "/" alone, since nothing is left after the chop. The file keeps its
        // entry.
        BaseSet.ExportPath = (!path.isEmpty() && QFileInfo::exists(path)) ? path + '/' : QString();
    }

    BaseSet.LoginUserName = ini.readString(Form, QStringLiteral("LogonUser"), QStringLiteral("ADMIN"));
    BaseSet.ViewTenFinger = ini.readBool(Form, QStringLiteral("ViewTenFinger"), true);

    // Has to come after the path check above: without a usable path the export is off for this
    // run, whatever EnableExport says in the file.
    if (BaseSet.ExportPath.isEmpty())
        BaseSet.EnableExport = false;

    BaseSet.AutoBackupDB = ini.readBool(System, QStringLiteral("AutoBackupDB"), true);
    BaseSet.Enable1N = ini.readBool(System, QStringLiteral("Enable1N"), true);
    BaseSet.ntpServer = ini.readString(Comm, QStringLiteral("ntpServer"), DefaultNtpServer);

    const QString stored = ini.readString(System, QStringLiteral("DBConnection"));
    // The stored text can be read only with the key it was scrambled with, so whatever writes
    // DBConnection has to use ConnectionStringKey.
    loaded.dbConnection = stored.isEmpty() ? DefaultConnectionString() : UnscrambleText(stored, ConnectionStringKey);

    BaseSet.TimezoneIndex = ini.readInteger(System, QStringLiteral("Timezone"), -1);
    // As with DelayTime, writing the default back makes a missing key appear in the file.
    if (BaseSet.TimezoneIndex == -1)
        ini.writeInteger(System, QStringLiteral("Timezone"), -1);

    BaseSet.ExportOrder = ini.readInteger(Comm, QStringLiteral("ExportOrder"), 0);
    BaseSet.IsFahrenheit = ini.readBool(Comm, QStringLiteral("EnableFahrenheit"), false);
    BaseSet.IsTemperature = ini.readBool(Comm, QStringLiteral("DisplayTemperature"), false);
    BaseSet.IsMask = ini.readBool(Comm, QStringLiteral("DisplayMask"), false);
    return loaded;
}

void SaveMinimiseOnClose(bool minimise)
{
    AttIni().writeInteger(System, QStringLiteral("MinClose"), minimise ? 1 : 0);
}

bool MinimiseOnClose()
{
    // Reads the file afresh at each call, so a change saved during the run counts at once, while
    // LoadedSettings::minimiseOnClose keeps the value from the load. Only 1 means yes; a missing
    // key means no.
    return AttIni().readInteger(System, QStringLiteral("MinClose"), 0) == 1;
}
