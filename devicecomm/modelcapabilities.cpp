/*
 * Answers whether a terminal model has a given feature by comparing its type text with fixed lists
 * of names, prefixes, fragments and first letters. The type text is wrapped in a small matcher,
 * and a switch then picks the one expression that decides the requested feature. Nothing is stored
 * between calls, so the answer depends on the arguments alone, and the firmware version matters to
 * a single feature. Several rules overlap or carry exceptions, so a change to one list can move a
 * whole family of models.
 */
#include "devicecomm/modelcapabilities.h"

#include <initializer_list>

namespace {
// The tests of the rules; all compare case-sensitively over the whole text passed in.
struct Model
{
    // A reference, not a copy: the matcher must not outlive the text it was built from, which
    // holds here because it lives inside one call.
    const QString &text;
    // Exact names stay out of the prefix lists on purpose of the rule: "J8" given here does not
    // match "J8N", while as a prefix it would.
    bool is(std::initializer_list<const char *> names) const
    {
        for (const char *n : names)
            if (text == QLatin1String(n))
                return true;
        return false;
    }
    // One hit is enough, so the order of a list does not matter and a short prefix covers the
    // longer ones: "Z" already matches "Z6" and "Z8QEX".
    bool begins(std::initializer_list<const char *> prefixes) const
    {
        for (const char *p : prefixes)
            if (text.startsWith(QLatin1String(p)))
                return true;
        return false;
    }
    bool contains(std::initializer_list<const char *> parts) const
    {
        for (const char *p : parts)
            if (text.contains(QLatin1String(p)))
                return true;
        return false;
    }
    // Reads the first character without a length check, so the text must not be empty;
    // ModelSupports returns before building the matcher in that case.
    bool first(std::initializer_list<char> letters) const
    {
        for (char l : letters)
            if (text.front() == QLatin1Char(l))
                return true;
        return false;
    }
};
} // namespace

// An unknown model is not simply refused: it gets whatever its first letter or prefix matches, and
// the rules written as exclusions accept it unless it is listed. A new name starting with J
// therefore picks up several features without any edit here.
bool ModelSupports(const QString &deviceType, ModelFeature feature, const QString &firmwareVersion)
{
    // Covers the rules that end in "return true" as well: without this test a terminal whose type
    // is still empty would be granted remote door opening and fingerprint enrolment.
    if (deviceType.isEmpty())
        return false;
    const Model m{deviceType};
    switch (feature) {
    case ModelFeature::AccessBellsMessages:
        return m.is({"VA418", "IG361", "KRU475"})
               || m.begins({"D2",   "D6", "L7",   "B3",    "B82",     "OJ24", "RU19", "VA427",   "IG724", "IG309",
                            "YO57", "Q3", "D9",   "EJ71",  "LEBX4KQ", "X4KQ", "VANQ", "VANTREL", "VANX",  "KR4927",
                            "MIRU", "D1", "RU62", "YUMOR", "YU38",    "YI71", "SUXO", "KO-E6"})
               || m.first({'J', 'Z', 'H'});
    // Written as an exclusion: a model matching none of these lists has the feature.
    case ModelFeature::Unused2:
        return !(m.begins({"OJ", "Q3", "D9", "D6", "DYO", "B37", "EJ", "B3O", "B3I", "VAN", "KR4927", "KO-E6"}) || m.first({'J'})
                 || m.is({"KRU475"}));
    // UploadTemplates and BackupDeviceUsers skip templates for these models, so a prefix that is
    // too short here would silently stop template transfers.
    case ModelFeature::CardOnly:
        return m.begins({"IG", "EJ", "VANX", "J347", "J8N", "J8LO", "J8TE", "D6", "RU19E", "RU62E", "X4KQ", "Z4E"});
    case ModelFeature::Unused4: return m.first({'R'}) || m.begins({"VANK"}) || m.is({"VANW_QT", "VANW"});
    // The first test picks out families without the feature, the inner one takes two of them back
    // in. "RU47" gives false, "RU62E" gives true through "RU62", and "KR4927" never enters the
    // block and gives true.
    case ModelFeature::RemoteDoorOpening:
        if (m.first({'R'}) || m.begins({"VANK", "H736", "H418", "VANW", "Z4", "DYO", "YO578"}))
            return m.contains({"RU62", "RU19"});
        return true;
    // The J347 exclusion stands outside the parentheses and so overrides each way in, including
    // the first letter J. RemappedModeTerminal uses this answer too, so a change here also alters
    // how verification modes are coded in person records.
    case ModelFeature::TenTemplatesPerUser:
        return (m.first({'J', 'Z'})
                || m.begins({"YO57", "OJ24QEX", "B82QEX", "RU19", "RU62", "VA427", "D6Q", "IG309", "KR4927", "KO-E6"})
                || m.contains({"X4KQ"}) || m.is({"KRU475"}))
               && !m.contains({"J347"});
    case ModelFeature::Unused7: return m.first({'J'}) && !m.contains({"J347", "J8LO", "J8TE", "QEX", "J8LUMA"});
    case ModelFeature::BellCodedZeroThree: return m.is({"KR4927", "KRU475"});
    case ModelFeature::Unused9:
        return m.is({"VA418", "IG361", "KRU475"}) || m.begins({"B82", "OJ24", "Q3", "D9", "EJ71", "VANTREL", "VANX", "KR4927"})
               || m.first({'J', 'H'}) || (m.begins({"KO-E6"}) && !m.contains({"J347", "J8LO", "J8TE"}));
    case ModelFeature::Unused10:
        return m.is({"VA418", "IG361", "KRU475"})
               || m.begins({"B82", "OJ24", "Q3", "D9", "EJ71", "VANTREL", "VANX", "KR4927", "B3", "D2", "L7", "H702", "H254"});
    case ModelFeature::Unused11: return m.first({'J'}) || m.begins({"KR4927"}) || m.is({"KRU475"});
    case ModelFeature::Unused12:
        return m.begins({"OJ24", "Q3", "B3", "L7", "D9", "D6", "EJ71", "B82", "KR4927K", "Z8", "VA427", "IG309", "MIRU", "YUMOR",
                         "YU38", "YI71", "SUXO", "D1", "Z6"})
               || m.contains({"X4KQ8"});
    case ModelFeature::Unused13: return m.is({"J8", "J8N", "J8U", "J8NU", "J5", "J1"});
    // As with the ten-template rule, J347 is taken out after the first letter J has let it in.
    case ModelFeature::KeepsLongIds:
        return (m.first({'J', 'Z'})
                || m.begins({"OJ24QEX", "B82QEX", "LEBX4KQ", "X4KQ",  "D6",   "LIQ",  "KR",   "RU19", "RU62", "VA427",
                             "IG309",   "UKTA",   "MIRU",    "YUMOR", "YU38", "YI71", "SUXO", "D1",   "YO57", "KO-E6"}))
               && !m.contains({"J347"});
    // The exceptions are narrower than the prefixes they correct: a D6Q model begins with "D6" and
    // a D2KORA model with "D2", yet both give false.
    case ModelFeature::NoUtf16Texts:
        return (m.is({"J8", "J8N", "J8U", "J8NU", "J5", "J1", "KR4927", "KRU475", "UKTA4617"})
                || m.begins({"B3", "D2", "L7", "D6", "DYO", "LIQ", "RU4"}))
               && !m.contains({"D6Q", "D2KORA"});
    case ModelFeature::ClearAdminsRefused:
        return m.is({"J8 QEX", "KR4836"})
               || m.begins({"J8NQEX", "J8LUMA", "KO-E6", "J8QEX", "MIRU", "D1",    "KR4927K", "Z",    "LEBX4KQ",
                            "X4KQ",   "J347",   "RU19",  "RU62",  "D6Q",  "YUMOR", "YU38",    "YI71", "SUXO",
                            "D2KORA", "IG724",  "VA427", "IG309", "YO57", "J8LO",  "J8TE"});
    case ModelFeature::Unused19: return m.is({"VANQ", "KR4836"});
    case ModelFeature::Unused20:
        return m.is({"J8 QEX"})
               || m.begins({"VA", "J8NQEX", "J8LUMA", "KO-E6", "J8QEX", "MIRU", "D1", "Z6", "KR4927K", "OJ", "Q3", "D9", "EJ",
                            "B82", "YUMOR", "YU38", "YI71", "SUXO"});
    case ModelFeature::ExtendedInformation:
        return m.is({"J5", "J1"})
               || m.begins(
                   {"J8", "LEBX4KQ", "X4KQ", "KR4927K", "LIQ", "OJ24", "Q3", "D9", "RU19", "RU62", "VANQ", "VANTREL", "YU38"});
    case ModelFeature::AdminCard: return m.begins({"B3", "D2", "L7", "J8LUMA", "KO-E6"});
    // Models of the listed families need one of the inner fragments, the others have the feature
    // outright. "J8QEX" gives true, "J8N" gives false.
    case ModelFeature::NetworkFingerEnrolment:
        if (m.begins({"IG", "EJ", "MIRU", "D1", "Z6", "J8", "YUMOR", "YU38", "YI71", "SUXO", "UKTA", "J5", "J1", "D6", "VANX",
                      "J347"}))
            return m.contains({"J8 QEX", "J8QEX", "J8LUMA", "KO-E6"});
        return true;
    case ModelFeature::NoThirdConfigBlock: return m.is({"UKTA4617"}) || m.begins({"LIQ"});
    case ModelFeature::ComparisonPhotos: return m.begins({"KR4927"}) || m.is({"KRU475"});
    case ModelFeature::Gprs: return m.begins({"KR4927", "B82"}) || m.is({"KRU475"});
    case ModelFeature::Unused27: return m.begins({"UKTA"});
    case ModelFeature::Unused28:
        return m.begins({"VANTREL", "YO57",  "VA463", "IG361", "RU47",   "OJ24",  "Z",         "LEBX4KQ", "X4KQ",
                         "RU19",    "RU62",  "VA427", "IG309", "EJ71",   "Q3",    "D9",        "B82",     "IG724",
                         "D2",      "J347",  "L7",    "B3",    "J8 QEX", "J8QEX", "J8NQEX",    "J8LUMA",  "KO-E6",
                         "MIRU",    "YUMOR", "YU38",  "YI71",  "SUXO",   "D1",    "KR4927 QEX"});
    // Both texts must match exactly, so an empty or longer firmware version gives false.
    case ModelFeature::FirmwareR53980: return m.is({"KR4927"}) && firmwareVersion == QLatin1String("R5.39.80");
    case ModelFeature::FirmwareUpload:
        return m.contains({"QEX", "X4KQ"})
               || m.begins({"J8LUMA", "KO-E6", "MIRU", "YUMOR", "YU38", "YI71", "SUXO", "D1", "KR4927K", "RU19", "RU62", "VA427",
                            "IG309", "UKTA5803", "D2KORA", "J8TE"})
               || m.is({"YO57"}) || m.first({'Z'});
    // A Z6 model meets this rule and the ten-template rule, through its first letter.
    // TemplatesPerPerson asks this one first, which is what settles it at one template.
    case ModelFeature::OneTemplatePerUser:
        return m.begins({"UKTA", "MIRU", "YUMOR", "YU38", "YI71", "SUXO", "D1", "Z6", "B37", "DYO", "B3QEX"});
    case ModelFeature::StatusSwitchBySlot: return m.begins({"KR4927", "KRU475"});
    case ModelFeature::StatusSwitchByWeekday:
        return m.contains({"QEX", "X4K"})
               || m.begins(
                   {"VA427", "IG309", "Z", "KR4927K", "YO57", "MIRU", "YUMOR", "YU38", "YI71", "SUXO", "D1", "RU19", "RU62"});
    case ModelFeature::NoMessagesNoStatusTable: return m.begins({"D6", "B3", "L7", "D2", "J8LO", "J8TE"});
    case ModelFeature::TemperaturePhotos:
        return m.is({"MIRU2YX", "MIRU2Y", "MIRU2X", "YUMOR1YX", "YUMOR1Y", "YUMOR1X", "YUMOR9YX", "YUMOR9Y", "YUMOR9X", "Z6X",
                     "YU38YX", "YU38X", "YU38Y", "YI71YX", "YI71X", "YI71Y"})
               || m.begins({"SUXO9KY", "SUXO9KX"});
    case ModelFeature::AntiPassback: return m.begins({"Z8QEX", "OJ24", "J8LUMA", "KO-E6", "J8TE", "Q3", "D9", "D2KORA"});
    case ModelFeature::FaceTerminal: return m.begins({"MIRU", "YU", "YI", "SUXO", "Z6", "D1"});
    // The hyphen in "OJ24-" matters: "OJ24QEX" does not match. "Z8" and "Z4" are whole names here,
    // so "Z8QEX" does not match either.
    case ModelFeature::CountersOnlyWhenAsked:
        return m.begins({"H736", "H702", "J8LI", "OJ24-", "B3QEX"}) || m.is({"Z8", "Z4", "J8 QEX"});
    default: return false; // Never15, Never16 and anything outside the table
    }
}
