/*
 * Switches the program to another language and refills the global texts that depend on it.
 * ChangeLanguage stores the name, makes it current and reads the font settings; LoadMainTexts then
 * looks the texts up, and ApplyMainTexts copies them to the globals. The order matters, because
 * the lookups read whichever language is current when they run.
 */
#include "core/languagechange.h"

#include "core/language.h"
#include "core/qttranslations.h"
#include "core/settings.h"
#include "platform/inifile.h"

TSyshint SysHint;
QString SelAllText = QStringLiteral("<全部>");

TMainTexts LoadMainTexts()
{
    const QString message = QStringLiteral("Message"), resource = QStringLiteral("Resource");
    TMainTexts texts;
    texts.msgBoxCaption = TranslateText(message, QStringLiteral("MsgCaption1"), QStringLiteral("系统提示"));
    texts.sureBoxCaption = TranslateText(message, QStringLiteral("MsgCaption2"), QStringLiteral("请确认..."));
    texts.selAll = TranslateText(message, QStringLiteral("SelAll"), QStringLiteral("<全部>"));
    texts.leaveStaff = TranslateText(resource, QStringLiteral("LeaveStaff"), QStringLiteral("离职人员"));
    texts.disposeRecord = TranslateText(resource, QStringLiteral("DisposeRecord"), QStringLiteral("删除"));
    texts.sysHint.Hour = TranslateText(resource, QStringLiteral("Hour"), QStringLiteral("小时"));
    texts.sysHint.Minute = TranslateText(resource, QStringLiteral("Minute"), QStringLiteral("分钟"));
    texts.sysHint.Day = TranslateText(resource, QStringLiteral("Day"), QStringLiteral("工作日"));
    return texts;
}

// leaveStaff and disposeRecord go to no global here; a caller that needs them takes them from the
// struct.
void ApplyMainTexts(const TMainTexts &texts)
{
    MsgBoxCaption = texts.msgBoxCaption;
    SureBoxCaption = texts.sureBoxCaption;
    SelAllText = texts.selAll;
    SysHint = texts.sysHint;
}

bool ChangeLanguage(const QString &language, QString *error)
{
    AttIni().writeString(QStringLiteral("System"), QStringLiteral("Language"), language);
    SetCurrentLanguage(language);
    UseQtTranslations(language);

    const IniFile file(LanguageFilePath(language));
    const QString options = QStringLiteral("LanguageOptions");
    // The reset hits the global before the copy is taken, so a stopped change leaves CodePage at 0
    // while name, size and character set keep their former values.
    FontSet.CodePage = 0;
    TFontSet font = FontSet;
    font.Name = file.readString(options, QStringLiteral("FontName"), QStringLiteral("宋体"));
    // A plain integer conversion: a value that is no number stops the change, as it always did.
    const auto number = [&](const char *key, const char *fallback, int &target) {
        const QString text = file.readString(options, QString::fromLatin1(key), QString::fromLatin1(fallback)).trimmed();
        bool ok = false;
        // The text is already trimmed, so " 12 " gives 12, while "9.5" or "abc" leaves ok false.
        const int value = text.toInt(&ok);
        if (!ok) {
            if (error)
                *error = QStringLiteral("'%1' is not a valid integer value (%2)").arg(text, QString::fromLatin1(key));
            return false;
        }
        target = value;
        return true;
    };
    // The first bad value ends the chain, so error names that one alone and the later keys are not
    // read.
    if (!number("CodePage", "0", font.CodePage) || !number("FontSize", "9", font.Size)
        || !number("FontCharSet", "1", font.CharSet))
        return false;
    FontSet = font;
    return true;
}
