#pragma once
// Pieces the enrolment tests share: a clock that moves only when waited on, a page view that keeps
// what it was shown, an operator that also keeps the pictures of its messages, and the library
// stand-ins copied into a test's program folder and scripted through their own calls.
#include "core/language.h"
#include "management/enrolment/enrolmentclock.h"
#include "management/enrolment/enrolmentview.h"
#include "scriptedoperator.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QStringList>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <string>
#include <vector>

// Every wait moves the clock by its length at once.
class ManualClock : public EnrolmentClock
{
public:
    qint64 now = 1000000;
    qint64 waited = 0;
    qint64 NowMs() override { return now; }
    void Delay(int milliseconds) override
    {
        now += milliseconds;
        waited += milliseconds;
    }
};

struct RecordingView : EnrolmentPageView
{
    QStringList statuses, instructions, log;
    QList<InfoColour> instructionColours;
    QImage presses[2];
    bool ticked[2] = {false, false};
    std::vector<bool> enrolling; // every SetEnrolling in order
    QStringList mainStatus;

    void ShowStatus(const QString &text, InfoColour) override { statuses << text; }
    void ShowInstruction(const QString &text, InfoColour colour) override
    {
        // The countdown repeats every few milliseconds: one entry per distinct text in a row.
        if (instructions.isEmpty() || instructions.last() != text) {
            instructions << text;
            instructionColours << colour;
        }
    }
    void AppendLog(const QString &line) override { log << line; }
    void ClearLog() override { log.clear(); }
    void ShowPress(int press, const QImage &image) override { presses[press] = image; }
    void SetFingerTicked(int finger, bool t) override { ticked[finger] = t; }
    void SetEnrolling(bool running) override { enrolling.push_back(running); }
    void ShowMainStatus(const QString &text) override { mainStatus << text; }
};

// Keeps the picture of each message too.
class PictureOperator : public ScriptedOperator
{
public:
    QList<InfoPicture> pictures;
    void Inform(const QString &caption, const QString &text, InfoPicture picture) override
    {
        ScriptedOperator::Inform(caption, text, picture);
        pictures << picture;
    }
};

// A message of section "Message" as the program shows it (the test's program folder has no language
// file, so the texts are the defaults).
inline QString Msg(const char *key, const char *defaultText)
{
    return TranslateText(QStringLiteral("Message"), QString::fromLatin1(key), QString::fromUtf8(defaultText));
}

// Copies a built stand-in library into a program folder under the name the program looks for.
inline void InstallLibrary(const QString &builtFile, const QString &folder, const QString &name)
{
    QDir().mkpath(folder);
    QFile::remove(folder + name);
    ASSERT_TRUE(QFile::copy(builtFile, folder + name)) << builtFile.toStdString();
}

// The scanner stand-in of a program folder, scripted through its own calls (the same loaded copy the
// program uses: dlopen of one path gives one library).
class ScannerStandIn
{
public:
    explicit ScannerStandIn(const QString &path)
    {
        m_handle = ::dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
        EXPECT_NE(m_handle, nullptr) << ::dlerror();
        if (m_handle)
            reinterpret_cast<void (*)()>(::dlsym(m_handle, "OrvSim_Reset"))();
    }
    ~ScannerStandIn()
    {
        if (m_handle)
            ::dlclose(m_handle);
    }
    ScannerStandIn(const ScannerStandIn &) = delete;
    ScannerStandIn &operator=(const ScannerStandIn &) = delete;

    void script(const char *text) { EXPECT_EQ(call<int (*)(const char *)>("OrvSim_SetScript")(text), 1) << text; }
    void attached(int count) { call<void (*)(int)>("OrvSim_SetAttached")(count); }
    void failOpen(bool fail) { call<void (*)(int)>("OrvSim_SetFailOpen")(fail ? 1 : 0); }
    void processFailures(int count) { call<void (*)(int)>("OrvSim_SetProcessFailures")(count); }
    QStringList journal()
    {
        auto get = call<int (*)(char *, int)>("OrvSim_Journal");
        std::string text(static_cast<std::size_t>(get(nullptr, 0)), '\0');
        get(text.data(), static_cast<int>(text.size()));
        return QString::fromStdString(text.c_str()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

private:
    template <class F> F call(const char *name) { return reinterpret_cast<F>(::dlsym(m_handle, name)); }
    void *m_handle = nullptr;
};

// Windows are never shown, but pictures, cameras and fonts want the application of a GUI program.
class GuiApplicationEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        if (!QCoreApplication::instance()) {
            static int argc = 1;
            static char name[] = "management_tests";
            static char *argv[] = {name, nullptr};
            new QGuiApplication(argc, argv);
        }
    }
};
