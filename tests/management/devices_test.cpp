// The enrolment devices the editor gets: the computer's own, whatever the settings say, or the
// simulators that a test or tool installs through the factory, which then work on their own as an
// operator trying the program would use them.
#include "core/settings.h"
#include "gui_environment.h"
#include "management/enrolment/cardcommands.h"
#include "management/enrolment/cardsettings.h"
#include "management/enrolment/enrolledtemplates.h"
#include "management/enrolment/enrolmentdevices.h"
#include "management/enrolment/fingerenrolment.h"
#include "platform/appdir.h"
#include "platform/inifile.h"
#include "tools/camera_sim.h"
#include "tools/cardreader_sim.h"
#include "tools/simulated_enrolment_devices.h"
#include "tools/simulated_scanners.h"
#include "tools/usbterminal_sim.h"

#include <QTemporaryDir>

namespace {

void ExpectSystemDevices(const EnrolmentDevices &d)
{
    // The program folder's libraries (none here), the system's drives and cameras.
    EXPECT_NE(dynamic_cast<ProgramFolderScanners *>(d.scanners.get()), nullptr);
    EXPECT_EQ(d.scanners->library(ScannerVariant::First), nullptr);
    EXPECT_EQ(d.cardReader, nullptr);
    EXPECT_NE(dynamic_cast<SgioDrives *>(d.drives.get()), nullptr);
    ASSERT_NE(d.camera, nullptr);
    EXPECT_EQ(dynamic_cast<stlx::sim::CameraSimulator *>(d.camera.get()), nullptr);
}

} // namespace

TEST(EnrolmentDevicesTest, TheProgramUsesRealDevicesAndTestsInstallTheSimulators)
{
    QTemporaryDir app;
    SetAppDir(app.path());
    ExpectSystemDevices(MakeEnrolmentDevices());

    // Settings that once selected the simulators select nothing: the program talks to real devices.
    for (const char *key : {"FingerScanner", "CardReader", "UsbTerminal", "Camera"})
        AttIni().writeString("Devices", key, "Simulator");
    ExpectSystemDevices(MakeEnrolmentDevices());

    ASSERT_TRUE(SetCardSectorKey("00112233AABB"));
    EnrolmentDevices sims;
    {
        stlx::sim::SimulatedEnrolmentDevicesInstalled installed;
        sims = MakeEnrolmentDevices();
    }
    ExpectSystemDevices(MakeEnrolmentDevices()); // the factory went with the test's guard
    EXPECT_NE(dynamic_cast<stlx::sim::SimulatedScanners *>(sims.scanners.get()), nullptr);
    EXPECT_NE(dynamic_cast<stlx::sim::CardReaderSimulator *>(sims.cardReader.get()), nullptr);
    EXPECT_NE(dynamic_cast<stlx::sim::UsbTerminalSimulator *>(sims.drives.get()), nullptr);
    EXPECT_NE(dynamic_cast<stlx::sim::CameraSimulator *>(sims.camera.get()), nullptr);

    // The simulated scanner enrols by itself: a new finger pressed twice.
    ManualClock clock;
    RecordingView view;
    TEnrolmentFlags flags;
    BaseSet.Enable1N = false;
    FingerprintEnrolment enrolment(*sims.scanners, clock, view, flags);
    EXPECT_EQ(enrolment.EnrolOnScanner(0, "1"), EnrolResult::Enrolled);
    EXPECT_EQ(enrolment.EnrolOnScanner(1, "1"), EnrolResult::Enrolled);
    EXPECT_NE(stlx::sim::ScannerSimulator::FingerOf(flags.templates.press(1, 0)),
              stlx::sim::ScannerSimulator::FingerOf(flags.templates.press(0, 0)))
        << "the next enrolment gets another finger";
    EXPECT_FALSE(view.instructions.contains(Msg("Msg151", "两次手指比对失败，需要重新登记！")));
    EXPECT_FALSE(view.instructions.contains(Msg("Msg152", "指纹重复，需要重新登记！")));
    BaseSet.Enable1N = true;

    // The simulated card carries the configured key, and the simulated terminal on USB reports a card.
    CardCommands cards(sims.cardReader.get(), *sims.drives, clock);
    EXPECT_EQ(cards.g_writecard(CardDataLayout(TCardHolder{}), CardSectorKey()), 0);
    PictureOperator op;
    CardCommands overUsb(nullptr, *sims.drives, clock);
    EXPECT_EQ(overUsb.ReadCardNumber(op), std::optional<std::uint32_t>(666666u));
}
