/*
 * Checks what follows a finished look for a newer version: the question appears only if there is
 * one, the updater starts only on OK, and the rights step runs in each case. The test prepares a
 * temporary program directory with a language file, then answers the modal TFrmSure box from a
 * queued timer. Both follow-up steps are callbacks that set flags.
 */
#include "core/language.h"
#include "core/ui/TFrmSure.h"
#include "core/ui/updateprompt.h"
#include "platform/appdir.h"
#include "platform/inifile.h"
#include "../support/test_application.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// The operator's answers to the offer of a newer version, and what is written for the next start.
TEST(UpdatePrompt, AnswerIsWrittenAndRightsAreAppliedInEveryCase)
{
    TestApplication();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    SetAppDir(dir.path());
    const QString programDir = dir.path() + "/";
    QDir(dir.path()).mkpath("Languages");
    QFile language(dir.path() + "/Languages/Test.lng");
    ASSERT_TRUE(language.open(QIODevice::WriteOnly));
    language.write("[Message]\nMsg244=Update now?\nMsg245=Do not remind me\n");
    // Closing writes the buffered text to disk before the language is selected.
    language.close();
    SetCurrentLanguage("Test");
    IniFile client(programDir + "UpdateClient.ini");

    struct Case
    {
        const char *what;
        bool upbl;
        bool tick;
        bool ok;
        bool updaterStarted;
        const char *neverPrompt; // nullptr: nothing written
    } const cases[] = {
        {"OK, box left unticked", true, false, true, true, "2"},
        {"cancel with the box ticked", true, true, false, false, "1"},
        {"OK with the box ticked", true, true, true, true, "1"},
        {"no newer version: no question", false, false, false, false, nullptr},
    };
    for (const Case &c : cases) {
        // Without clearing the keys, the row that writes nothing would read the previous row's
        // values.
        client.removeKey("Server", "NeverPrompt");
        client.removeKey("Server", "PromptDate");
        bool asked = false, started = false, rights = false;
        // The timer is set only when a box will open; its lambda uses this row's local flags and
        // must not fire after the row has ended.
        if (c.upbl)
            QTimer::singleShot(0, [&] {
                auto *box = qobject_cast<TFrmSure *>(QApplication::activeModalWidget());
                ASSERT_NE(box, nullptr);
                asked = true;
                EXPECT_EQ(box->Label1->text(), "Update now?");
                EXPECT_EQ(box->CheckBox1->text(), "Do not remind me");
                EXPECT_FALSE(box->CheckBox1->isChecked());
                // The click goes near the left edge, where the tick mark is, because the middle of
                // a wide box may lie beyond its label.
                if (c.tick)
                    QTest::mouseClick(box->CheckBox1, Qt::LeftButton, {}, QPoint(5, box->CheckBox1->height() / 2));
                QTest::mouseClick(c.ok ? box->Button1 : box->Button2, Qt::LeftButton);
            });
        UpdateCheckEnded(
            c.upbl, [&] { started = true; }, [&] { rights = true; }, programDir, QDate(2026, 12, 16));
        EXPECT_EQ(asked, c.upbl) << c.what;
        EXPECT_EQ(started, c.updaterStarted) << c.what;
        EXPECT_TRUE(rights) << c.what;
        // NeverPrompt follows the box, not the button: 1 when ticked, even on cancel, and 2 when
        // not.
        EXPECT_EQ(client.readString("Server", "NeverPrompt"), QString(c.neverPrompt ? c.neverPrompt : "")) << c.what;
        EXPECT_EQ(client.readString("Server", "PromptDate"), QString(c.neverPrompt ? "20261216" : "")) << c.what;
    }
    // Keeps later tests from running on with a language whose file goes away with the temporary
    // directory.
    SetCurrentLanguage({});
}

} // namespace
