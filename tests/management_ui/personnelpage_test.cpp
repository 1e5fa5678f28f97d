// The personnel tab's page and the employee editor driven as the operator drives them, offscreen on
// both kinds of database; a screenshot of the page under a real X server.
#include "core/db/upgrade.h"
#include "core/settings.h"
#include "core/language.h"
#include "management/enrolment/enrolmentclock.h"
#include "management/enrolment/enrolledtemplates.h"
#include "management/enrolment/enrolmentfiles.h"
#include "management/enrolment/faceenrolment.h"
#include "management/enrolment/templatecache.h"
#include "management/enrolment/enrolmentdevices.h"
#include "management/personnel/employeesheet.h"
#include "platform/workbookwriter.h"
#include "core/ui/TFrmSure.h"
#include "core/ui/gridview.h"
#include "core/ui/ribbonparts.h"
#include "core/ui/TFrmProcess.h"
#include "core/ui/windowoperator.h"
#include "devicecomm/deviceoperations.h"
#include "devicecomm/persontransfer.h"
#include "core/ui/treehelpers.h"
#include "management/ui/TFrmEditUser.h"
#include "management/ui/personnelpage.h"
#include "personnel_fixture.h"
#include "platform/appdir.h"
#include "tests/support/artefacts.h"
#include "tests/support/test_application.h"
#include "tests/support/testframe.h"
#include "tools/camera_sim.h"
#include "tools/cardreader_sim.h"
#include "tools/simulated_scanners.h"
#include "tools/usbterminal_sim.h"

#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QPlainTextEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <cstring>

namespace {

// Every wait moves the clock by its length at once: a ten-second press limit takes no time.
class ManualClock : public EnrolmentClock
{
public:
    // Time stands still except inside Delay, so code that compares NowMs readings sees exactly the
    // waits it asked for, however slowly the test itself runs.
    qint64 now = 1000000;
    qint64 NowMs() override { return now; }
    void Delay(int milliseconds) override { now += milliseconds; }
};

// Expected texts go through the same language lookup as the editor's own labels, so a check
// compares like with like whichever language is current. The key is read as Latin-1 and the
// default text as UTF-8.
QString Msg(const char *key, const char *defaultText)
{
    return TranslateText(QStringLiteral("Message"), QString::fromLatin1(key), QString::fromUtf8(defaultText));
}

// Every test starts from the same three employees: 9 in works, 10 and 100 in sales. Employee 9
// alone has terminal access and a stored fingerprint. The page and the ribbon fields are not made
// in SetUp but by Open, so a test can put its own items or handlers into the frame first.
class PersonnelPageTest : public PersonnelTest
{
protected:
    void SetUp() override
    {
        // The application has to exist before the first widget is constructed, which is also why
        // the ribbon member is a pointer filled later and not a plain QWidget.
        TestApplication();
        PersonnelTest::SetUp();
        LoginUser.Name = AdminOperatorName;
        LoginUser.DeptS = QString("0,1,%1,%2").arg(sales).arg(works);
        context.dm = DM;
        context.op = &op;
        context.frame = &frame;
        // The names are chosen for the search for ab'c: it has to match inside Mab'cy and the
        // whole of ab'c but not abc. The apostrophe would also end an SQL literal early if the
        // search text were pasted in unescaped.
        Person("10", "Mab'cy", sales);
        Person("9", "ab'c", works);
        Person("100", "abc", sales);
        // These values give employee 9 the coloured grid row and the detail texts that the first
        // test expects.
        Exec("update Userinfo set MgFlag = 3, Telephone = '555', UserFlag = 2 where Userid = '9'");
        Exec("insert into FingerClient(Clientid, ClientNumber, ClientName) values(4, 4, 'Gate')");
        // Terminal 4 is what the grid's Column12 shows for employee 9, what the search by device
        // number finds, and the single row of the detail table.
        Right("9", 4, 1);
        // Finger 1 ticks Column18, while Column17, for finger 0, stays empty. Eight filler bytes
        // are enough here, because the grid shows just that a template is there.
        Exec("insert into UserFinger(Userid, Fingerid, FPTemplate) values('9', 1, :t)", {{"t", QByteArray(8, 'x')}});
    }
    // The ribbon's search fields, made as the main window makes them and filled at the login; the page
    // reads them through the frame.
    void MakeRibbonFields()
    {
        // The ribbon widget owns the fields and the frame's table holds plain pointers to them.
        // The ribbon is declared before the frame, so it is destroyed after it.
        ribbon = std::make_unique<QWidget>();
        for (const auto &[name, caption] : {std::pair{"E_Dept3", "部门"}, {"E_Uid", "工号"}, {"E_Umachine", "设备"}}) {
            QWidget *field = nullptr;
            RibbonEditorRow(QString::fromLatin1(name), QString::fromUtf8(caption), &field)->setParent(ribbon.get());
            frame.ribbonItems.insert(QString::fromLatin1(name), field);
        }
        // This has to follow the loop, since RibbonTree finds the picker through the table that
        // the loop fills.
        FillRibbonDepartmentPickers({RibbonTree()}, LoginUser.Name);
    }
    QTreeWidget *RibbonTree() { return qobject_cast<QTreeWidget *>(frame.ribbonItems.value("E_Dept3")); }
    QLineEdit *RibbonField(const char *name) { return qobject_cast<QLineEdit *>(frame.ribbonItems.value(name)); }
    // Builds the page over the frame's ribbon fields and calls pageShown by hand, which stands for
    // the operator's switch to the tab. The caller owns the page, so it is gone before the
    // fixture's ribbon and database are.
    std::unique_ptr<TPersonnelPage> Open()
    {
        // E_Uid stands for all three fields. A test that has inserted other items, such as the
        // selection buttons, still gets its search fields made here.
        if (!frame.ribbonItems.contains("E_Uid"))
            MakeRibbonFields();
        auto page = std::make_unique<TPersonnelPage>(context);
        page->resize(1200, 700);
        page->pageShown();
        return page;
    }
    // Returns the employee numbers in row order, so comparing the result with a list checks the
    // sorting as well as the contents.
    QStringList Shown(TPersonnelPage &page)
    {
        QStringList ids;
        for (int r = 0; r < page.model().rowCount(); ++r)
            ids << page.model().keyOf(r).toString();
        return ids;
    }
    // Looks the column up by name, so a change of column order doesn't disturb the tests.
    QString Cell(TPersonnelPage &page, int row, const char *column)
    {
        for (int c = 0; c < page.model().columnCount(); ++c)
            if (page.model().column(c).name == QLatin1String(column))
                return page.model().data(page.model().index(row, c)).toString();
        // A text no cell holds, so that a column that has gone missing can't pass a check for an
        // empty cell.
        return "<no column>";
    }

    // The enrolment devices as simulators: a scanner, a reader holding a card with serial 11 22 33 44,
    // no terminal on USB, a camera.
    EnrolmentDevices Simulators(stlx::sim::ScannerSimulator **scanner)
    {
        // BaseSet and TemplateCache are global and outlive a test. They are set to a known state
        // here, and TearDown clears the cache and LoadedFP again so that one test's templates
        // don't reach the next.
        BaseSet.Enable1N = true;
        BaseSet.LoadedFP = false;
        TemplateCache.clear();
        EnrolmentDevices devices;
        // The caller's pointer is taken before the scanners are handed over. Moving the unique_ptr
        // leaves the object where it is, so the pointer stays good for as long as the editor that
        // receives the devices keeps them.
        auto scanners = std::make_unique<stlx::sim::SimulatedScanners>();
        *scanner = &scanners->scanner;
        (*scanner)->automatic = false; // the test scripts each press
        devices.scanners = std::move(scanners);
        auto reader = std::make_unique<stlx::sim::CardReaderSimulator>();
        // The bytes are copied in the order the card gives them. Read with the first byte as the
        // highest they make 0x11223344, which is the 287454020 that the editor shows as the card
        // number.
        std::memcpy(&reader->serial, "\x11\x22\x33\x44", 4);
        devices.cardReader = std::move(reader);
        devices.drives = std::make_unique<stlx::sim::UsbTerminalSimulator>();
        devices.camera = std::make_unique<stlx::sim::CameraSimulator>();
        return devices;
    }
    void TearDown() override
    {
        BaseSet.LoadedFP = false;
        TemplateCache.clear();
        PersonnelTest::TearDown();
    }

    // Holds pointers to the fixture's database, operator and frame, so a page made from it must
    // not outlive the test.
    TPageContext context;
    std::unique_ptr<QWidget> ribbon;
    TTestFrame frame;
    ManualClock clock;
};

} // namespace

TEST_P(PersonnelPageTest, ListsSearchesAndFollowsTheSelection)
{
    auto page = Open();
    // Numbers sort by value. As text the order would be 10, 100, 9.
    EXPECT_EQ(Shown(*page), QStringList({"9", "10", "100"}));
    EXPECT_EQ(Cell(*page, 0, "Column18"), QString::fromUtf8("\u2714")); // finger 1 of employee 9
    EXPECT_EQ(Cell(*page, 0, "Column17"), "");
    EXPECT_EQ(Cell(*page, 0, "Column12"), "4");
    EXPECT_EQ(page->model().data(page->model().index(0, 0), TGridModel::ColourRole).isValid(), true); // administrator
    EXPECT_FALSE(page->model().data(page->model().index(1, 0), TGridModel::ColourRole).isValid());

    // The ribbon's fields are the page's only search fields: typed there, the ribbon's search lists
    // what they select; Enter in either field searches too.
    for (const char *name : {"E_Dept3", "E_Uid", "E_Umachine", "S_SearchU"})
        EXPECT_EQ(page->findChild<QWidget *>(name), nullptr) << name;
    QTest::keyClicks(RibbonField("E_Uid"), "ab'c");
    page->ribbonHandlers().value("S_SearchU")();
    // Both names that contain ab'c are found and abc is not, so the apostrophe is matched as an
    // ordinary character.
    EXPECT_EQ(Shown(*page), QStringList({"9", "10"}));
    RibbonField("E_Uid")->clear();
    // Typed key by key, because the field refuses characters as they are entered: the x is dropped
    // and 4 remains.
    QTest::keyClicks(RibbonField("E_Umachine"), "4x");
    EXPECT_EQ(RibbonField("E_Umachine")->text(), "4"); // digits only
    QTest::keyClick(RibbonField("E_Umachine"), Qt::Key_Return);
    // The name field was emptied above, so the device number is the sole condition, and employee 9
    // alone has a right on terminal 4.
    EXPECT_EQ(Shown(*page), QStringList({"9"}));
    RibbonField("E_Umachine")->clear();
    // Twelve digits are typed and the first ten stay. The name field below is cut in the same way,
    // from 25 characters to 20.
    QTest::keyClicks(RibbonField("E_Umachine"), "123456789012");
    EXPECT_EQ(RibbonField("E_Umachine")->text(), "1234567890");
    QTest::keyClicks(RibbonField("E_Uid"), QString(25, 'a'));
    EXPECT_EQ(RibbonField("E_Uid")->text().size(), 20);
    // The device number is emptied so that the next search is by name alone.
    RibbonField("E_Umachine")->clear();
    RibbonField("E_Uid")->setText("ab'c");
    QTest::keyClick(RibbonField("E_Uid"), Qt::Key_Return);
    EXPECT_EQ(Shown(*page), QStringList({"9", "10"}));

    for (const QString &item : SelectionItems())
        EXPECT_FALSE(page->commandEnabled(item)) << item.toStdString();
    // The selected rows and the current row are set separately. The commands follow the selection
    // by itself, as the next test shows.
    page->model().selectKeys({"9"});
    page->model().setCurrentKey("9");
    EXPECT_TRUE(page->commandEnabled("S_ModifyU"));
    EXPECT_EQ(page->detail["U_xm"]->text(), "ab'c");
    EXPECT_EQ(page->detail["U_lxdh"]->text(), "555");
    EXPECT_EQ(page->detail["U_yhlx"]->text(), QString::fromUtf8("管理员"));
    EXPECT_EQ(page->detail["U_bdfs"]->text(), QString::fromUtf8("密码+指纹"));
    EXPECT_EQ(page->detail["U_bm"]->text(), "Works");
    // One row for the one right that SetUp gave employee 9. Its third column holds the name of the
    // time group.
    ASSERT_EQ(page->cxGridDBTableView12->model()->rowCount(), 1);
    EXPECT_EQ(page->cxGridDBTableView12->model()->index(0, 2).data().toString(), QString::fromUtf8("常开组"));
    // Modifying needs exactly one employee, whereas deletion takes several.
    page->model().selectKeys({"9", "10"});
    EXPECT_FALSE(page->commandEnabled("S_ModifyU"));
    EXPECT_TRUE(page->commandEnabled("S_DelU"));

    // The ribbon's department picker: choosing the departed staff lists them.
    Exec("update Userinfo set Deptid = -1 where Userid = '10'");
    RibbonField("E_Uid")->clear();
    QTreeWidgetItem *departed = RibbonTree()->topLevelItem(RibbonTree()->topLevelItemCount() - 1);
    // The departed staff are expected as the last top-level node. This check stops the test if
    // another node has taken that place, before a wrong list can confuse the reader.
    ASSERT_EQ(NodeImage(departed), -1);
    // Making the node current is enough to search; the ribbon's search handler is not called here.
    RibbonTree()->setCurrentItem(departed);
    EXPECT_EQ(Shown(*page), QStringList({"10"}));

    // The ten-finger columns follow the button.
    page->S_TenFinger->setChecked(false);
    // Starts as false, so the check also fails if Column20 doesn't exist at all.
    bool hidden = false;
    for (int c = 0; c < page->model().columnCount(); ++c)
        if (page->model().column(c).name == "Column20")
            hidden = !page->model().column(c).visible;
    EXPECT_TRUE(hidden);
}

// The ribbon follows the grid's selection, and a command reached while its item is disabled does
// nothing.
TEST_P(PersonnelPageTest, TheRibbonFollowsTheSelection)
{
    // Owns the buttons and is declared before the page, so the buttons are still there when the
    // page is destroyed.
    QWidget host;
    QHash<QString, QWidget *> &items = frame.ribbonItems;
    for (const QString &item : SelectionItems())
        items.insert(item, new QToolButton(&host));
    QStringList runs;
    // Records each request instead of opening a device selection, and returns true as if the
    // operation had been run.
    frame.selection = [&](int operation, const QStringList &) {
        runs << QString::number(operation);
        return true;
    };
    auto page = Open();
    const struct
    {
        // The empty selection comes twice: first for the state at opening, then last to show that
        // the items are disabled again after having been enabled.
        QStringList selected;
        bool modify, others;
    } cases[] = {{{}, false, false}, {{"9"}, true, true}, {{"9", "100"}, false, true}, {{}, false, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.selected.join(',').toStdString());
        // Each case starts from no selection, so its result doesn't depend on the rows the case
        // before it chose.
        page->model().clearSelection();
        page->model().selectKeys(QVariantList(c.selected.begin(), c.selected.end()));
        for (const QString &item : SelectionItems())
            EXPECT_EQ(items[item]->isEnabled(), item == "S_ModifyU" ? c.modify : c.others) << item.toStdString();
    }
    // Nothing selected: the terminal commands ask nothing of the terminals.
    page->ribbonHandlers().value("S_UpFP")();
    // The handlers are called directly, past the disabled buttons, so the page's own check for an
    // empty selection is what keeps runs empty.
    page->ribbonHandlers().value("S_DelU2")();
    EXPECT_TRUE(runs.isEmpty());
}

// Each command has to reach the device selection once, with its own operation number and the
// selected employees, here "9,100".
TEST_P(PersonnelPageTest, TerminalUploadAndDeleteGoThroughTheDeviceSelectionForTheSelectedEmployees)
{
    // The device tab's selection, as the main window hands it to the pages: what it was asked to run,
    // and for whom.
    QStringList runs;
    frame.selection = [&](int operation, const QStringList &employeeIds) {
        runs << QString("%1: %2").arg(operation).arg(employeeIds.join(','));
        return true;
    };
    auto page = Open();
    page->model().selectKeys({"9", "100"});
    page->ribbonHandlers().value("S_UpFP")();
    page->ribbonHandlers().value("S_DelU2")();
    EXPECT_EQ(runs, QStringList({QString("%1: 9,100").arg(doUploadUsersWithTemplates), QString("%1: 9,100").arg(doDeleteUsers)}));

    // Without the right, nothing is asked of the terminals.
    LoginUser.Name = QStringLiteral("CLERK");
    LoginUser.Power.fill(0);
    page->ribbonHandlers().value("S_UpFP")();
    // Still the two requests made before the rights were taken away, although both employees
    // remain selected.
    EXPECT_EQ(runs.size(), 2);
}

TEST_P(PersonnelPageTest, TheEditorRefusesAndStoresAsTheOperatorTypes)
{
    // Three extra fields. The editor's table then has nine rows: six of its own, numbered 0 to 5,
    // and Blood, Shoe and Car as rows 6 to 8.
    Exec("update BasePara set CustomField = 'Blood,Shoe,Car,'");
    TFrmEditUser editor(*DM, op, TEmployeeEditor::Mode::Add, {}, sales);
    // The proposed number is one above the highest by value, 100. Compared as text, 9 would have
    // been the highest.
    EXPECT_EQ(editor.L_bh->text(), "101");
    editor.L_bh->setText("0123");
    editor.L_xm->setText("Eve");
    // A refused save leaves the editor usable, so the same window goes on with a corrected number
    // below.
    EXPECT_FALSE(editor.S_OKClick());
    EXPECT_EQ(op.informed.last(), Box("人员编号首位不能是0，请重新输入！"));
    editor.L_bh->setText("55");
    ASSERT_EQ(editor.V_CustomField->rowCount(), 9);
    editor.V_CustomField->item(6, 1)->setText("a");
    editor.V_CustomField->item(8, 1)->setText("c");
    editor.V_CustomField->item(3, 1)->setText("1991-02-03");
    // Queued beforehand, because the question is asked while S_OKClick is still running and the
    // test has no chance to answer it then.
    op.answers.push_back(SureAnswer{false, false, false});
    EXPECT_TRUE(editor.S_OKClick());
    // Row 7 was left blank, and its empty place is kept so that later values stay with their
    // fields: a, nothing, c, each followed by a comma.
    EXPECT_EQ(Text("select OtherInfo from Userinfo where Userid = '55'"), "a,,c,");
    // Just the date part is compared, so any time of day after it in the returned text doesn't
    // matter.
    EXPECT_EQ(Text("select Birthday from Userinfo where Userid = '55'").left(10), "1991-02-03");
    EXPECT_EQ(Scalar("select Deptid from Userinfo where Userid = '55'").toInt(), sales);

    // A number another employee has is refused on leaving the field, and the save stores nothing.
    TFrmEditUser again(*DM, op, TEmployeeEditor::Mode::Add, {}, sales);
    again.L_xm->setText("Ann");
    // This field is the UserCode, separate from the Userid in L_bh. The proposed Userid is free,
    // so the refusal can come from the code alone.
    again.L_rybh->setText("9");
    op.informed.clear();
    // QLineEdit doesn't emit this signal on setText, so the test emits it in place of the operator
    // leaving the field.
    emit again.L_rybh->editingFinished();
    EXPECT_EQ(op.informed, QStringList({Box("输入的人员编号已经存在，请重新输入！")}));
    EXPECT_EQ(again.focusWidget(), again.L_rybh);
    // The focus is moved away first; otherwise the check after the save would pass without the
    // save having brought it back.
    again.L_bh->setFocus();
    EXPECT_FALSE(again.S_OKClick());
    EXPECT_EQ(again.focusWidget(), again.L_rybh);
    EXPECT_EQ(Scalar("select count(*) from Userinfo where UserCode = '9'").toInt(), 1);
    EXPECT_EQ(Scalar("select count(*) from Userinfo where Name = 'Ann'").toInt(), 0);

    // Opened on a stored employee, the editor locks the number, which is the key the save writes
    // to. The extra values come back in the same rows they were typed in.
    TFrmEditUser modify(*DM, op, TEmployeeEditor::Mode::Modify, "55", 0);
    EXPECT_FALSE(modify.L_bh->isEnabled());
    EXPECT_EQ(modify.L_xm->text(), "Eve");
    EXPECT_EQ(modify.V_CustomField->item(6, 1)->text(), "a");
    EXPECT_EQ(modify.V_CustomField->item(8, 1)->text(), "c");
    modify.L_xm->setText("Eva");
    EXPECT_TRUE(modify.S_OKClick());
    EXPECT_EQ(Text("select Name from Userinfo where Userid = '55'"), "Eva");
}

TEST_P(PersonnelPageTest, TheEditorEnrolsAFingerAndReadsACardThatTheSaveStores)
{
    // Filled in by Simulators. It points into devices that the editor takes over, so it is used
    // here only while the editor lives.
    stlx::sim::ScannerSimulator *scanner = nullptr;
    TFrmEditUser editor(*DM, op, TEmployeeEditor::Mode::Modify, "10", 0);
    editor.SetEnrolmentDevices(Simulators(&scanner), clock);
    EXPECT_FALSE(editor.CB_Finger1->isChecked());
    EXPECT_FALSE(editor.S_Enroll1->isEnabled());

    // Showing the page polls the scanner: it is there, so the enrol buttons open.
    editor.PageControl1->setCurrentIndex(TFrmEditUser::FingerPage);
    EXPECT_TRUE(editor.tmr1->isActive());
    EXPECT_TRUE(editor.S_Enroll1->isEnabled());
    EXPECT_EQ(editor.Label21->text(), Msg("Msg92", "指纹仪连接正常"));

    // The script must be in place before the click, because the whole enrolment runs inside click.
    // The 7 names the simulated finger, whose template is compared with the stored one at the end.
    ASSERT_TRUE(scanner->SetScript("7*3 0*2 7*3"));
    editor.S_Enroll1->click();
    EXPECT_TRUE(editor.CB_Finger1->isChecked());
    EXPECT_EQ(editor.L_Info->text(), Msg("Msg95", "登记成功！"));
    EXPECT_FALSE(editor.Image2->pixmap().isNull());
    EXPECT_FALSE(editor.Image3->pixmap().isNull());
    // The page and the save button are usable again after the enrolment, and the poll runs on.
    EXPECT_TRUE(editor.S_OK->isEnabled() && editor.PageControl1->isEnabled());
    EXPECT_TRUE(editor.tmr1->isActive());
    EXPECT_FALSE(scanner->open) << "the scanner is closed between enrolments";

    editor.Btn3->click();
    EXPECT_EQ(editor.L_kh->text(), "287454020");

    // The save stores the template and the card, and offers the upload once (declined here).
    op.answers.push_back(SureAnswer{false, false, false});
    // Counted before the save, so the check below sees exactly the one question the save adds.
    const int asked = op.asked.size();
    EXPECT_TRUE(editor.S_OKClick());
    EXPECT_EQ(op.asked.size(), asked + 1);
    const auto templ = stlx::sim::ScannerSimulator::TemplateOf(7);
    // The stored template is two halves of 169 bytes, 338 in all. The same finger was pressed both
    // times, so both halves are equal, and the button labelled 1 stores them as finger 0.
    const QByteArray half(reinterpret_cast<const char *>(templ.data()), 169);
    EXPECT_EQ(Scalar("select FPTemplate from UserFinger where Userid = '10' and Fingerid = 0").toByteArray(), half + half);
    EXPECT_EQ(Scalar("select count(*) from UserFinger where Userid = '10'").toInt(), 1);
    EXPECT_EQ(Text("select Cardnum from Userinfo where Userid = '10'"), "287454020");
    EXPECT_FALSE(editor.tmr1->isActive()) << "closing stops the scanner poll";
}

TEST_P(PersonnelPageTest, TheEditorRefusesAnEnrolmentWithoutANumberAndAPhotoPassesInMemory)
{
    stlx::sim::ScannerSimulator *scanner = nullptr;
    TFrmEditUser editor(*DM, op, TEmployeeEditor::Mode::Add, {}, sales);
    editor.SetEnrolmentDevices(Simulators(&scanner), clock);
    // The editor opens with a proposed number in Add mode, so it has to be emptied to reach the
    // refusal.
    editor.L_bh->clear();
    editor.PageControl1->setCurrentIndex(TFrmEditUser::FingerPage);
    // A finger is ready on the scanner, so a missing press can't be the reason nothing is
    // enrolled.
    ASSERT_TRUE(scanner->SetScript("7*3 0*2 7*3"));
    editor.S_EnrollClick(0);
    EXPECT_EQ(op.informed.last(), Box("人员编号不能为空，请输入！"));
    // The refusal must not leave the editor marked as enrolling, and it turns back from the
    // fingerprint page to the first one.
    EXPECT_FALSE(editor.editor().flags.enro);
    EXPECT_EQ(editor.PageControl1->currentIndex(), 0);

    // No face terminal is online: the face page offers none.
    editor.PageControl1->setCurrentIndex(TFrmEditUser::FacePage);
    EXPECT_EQ(editor.cbb2->count(), 0);
    EXPECT_FALSE(editor.S_EnrollFace->isEnabled());

    // A photo in the record shows and the clear button drops it.
    QImage image(150, 180, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    image.save(&buffer, "JPG");
    // Put straight into the record, with no file involved. The button has to clear both this copy
    // and the picture shown.
    editor.editor().record().picture = jpeg;
    editor.SpeedButton3->click();
    EXPECT_TRUE(editor.editor().record().picture.isEmpty());
    EXPECT_TRUE(editor.Img_P->pixmap().isNull());
}

// An editor given no devices makes its own, with the clock its waits run on, when an enrolment first
// needs them: the first fingerprint enrolment and the first card read over USB wait on that clock.
TEST_P(PersonnelPageTest, TheEditorsOwnDevicesComeWithTheirClock)
{
    // Stays null until the factory runs, which happens when an editor first needs its devices.
    stlx::sim::ScannerSimulator *scanner = nullptr;
    SetEnrolmentDevicesFactory([&] {
        EnrolmentDevices devices = Simulators(&scanner);
        devices.cardReader.reset(); // the card is read from the terminal on USB
        return devices;
    });
    // The factory refers to this test's local variables, so it has to be removed however the test
    // ends, including on a failed ASSERT that returns early.
    struct FactoryGone
    {
        ~FactoryGone() { SetEnrolmentDevicesFactory(nullptr); }
    } gone;
    const struct
    {
        const char *first;
        std::function<void(TFrmEditUser &)> use;
        std::function<void(TFrmEditUser &)> check;
    } cases[] = {
        {"fingerprint enrolment",
         [&](TFrmEditUser &e) {
             // Turning to this page polls the scanner, which makes the devices and sets the
             // pointer. The script line below would otherwise use a null pointer.
             e.PageControl1->setCurrentIndex(TFrmEditUser::FingerPage);
             ASSERT_TRUE(scanner->SetScript("7*3 0*2 7*3"));
             e.S_Enroll1->click();
         },
         [](TFrmEditUser &e) {
             EXPECT_TRUE(e.CB_Finger1->isChecked());
             EXPECT_EQ(e.L_Info->text(), Msg("Msg95", "登记成功！"));
         }},
        {"card read over USB", [](TFrmEditUser &e) { e.Btn3->click(); },
         [](TFrmEditUser &e) { EXPECT_EQ(e.L_kh->text(), "666666"); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.first);
        // A new editor for each case, so each starts without devices and the named use is the one
        // that creates them. Nothing is saved, so employee 10 is unchanged for the second case.
        TFrmEditUser editor(*DM, op, TEmployeeEditor::Mode::Modify, "10", 0);
        c.use(editor);
        c.check(editor);
    }
}

// The progress window logs the import's closing line once, with its time.
TEST_P(PersonnelPageTest, TheImportLogsItsClosingLineOnce)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("employees.xlsx");
    WorkbookWriter writer;
    // The writer's calls return an error text, which is empty on success.
    ASSERT_EQ(writer.Open(path), QString());
    // A heading row and two employees, hence a total of 2 and 2 imported in the closing line. The
    // blank UserCode and Cardnum cells don't stop a row from being imported.
    for (const QStringList &row : {QStringList{"UserCode", "Userid", "Cardnum", "Name"}, QStringList{"", "20", "", "Ann"},
                                   QStringList{"", "21", "", "Bob"}}) {
        QList<WorkbookCell> cells;
        for (const QString &text : row)
            cells << WorkbookCell::Text(text);
        ASSERT_EQ(writer.WriteRow(cells), QString());
    }
    ASSERT_EQ(writer.Close(), QString());
    TFrmProcess process;
    // The import finds the progress window through this global. It is set back to null right after
    // the import, because the window is a local of this test.
    FrmProcess = &process;
    TWindowOperator windows;
    const TImportOutcome outcome = ImportEmployeeSheet(*DM, path, windows, LoginUser);
    FrmProcess = nullptr;
    EXPECT_EQ(outcome.succeeded, 2);
    const QString end = QString::fromUtf8("人员资料总数：2 ；导入成功：2");
    const QStringList log = process.Memo1->toPlainText().split('\n');
    // The filter looks for the text anywhere in a line, since each line may begin with its time;
    // one match means it was logged once, and the next check that it came last.
    EXPECT_EQ(log.filter(end).size(), 1) << log.join('\n').toStdString();
    EXPECT_TRUE(log.last().endsWith(end)) << log.join('\n').toStdString();
}

// A face template made from a photo waits in template.fac for the save; left behind by an editor that
// was not saved, it must not become the face of the next employee saved.
TEST_P(PersonnelPageTest, AFaceTemplateNeverOutlivesTheEditorThatMadeIt)
{
    // Plays the part of an editor that made a template from a photo. The file is closed when the
    // lambda returns, before an editor tries to remove it.
    const auto leaveTemplate = [] {
        QFile fac(PhotoFaceTemplatePath());
        ASSERT_TRUE(fac.open(QIODevice::WriteOnly));
        fac.write(QByteArray("\xF1\xF2\xF2\xF4", 4) + QByteArray(300, 'p'));
    };
    const struct
    {
        const char *name;
        std::function<void(TFrmEditUser &)> leave;
    } ways[] = {
        {"exit button", [](TFrmEditUser &e) { e.S_ExitClick(); }},
        {"closed", [](TFrmEditUser &e) { e.reject(); }},
    };
    for (const auto &way : ways) {
        SCOPED_TRACE(way.name);
        TFrmEditUser editor(*DM, op, TEmployeeEditor::Mode::Add, {}, sales);
        editor.show();
        // Written after show, because show itself drops a waiting template. Written earlier, the
        // file would be gone already and the check would say nothing about the way of leaving.
        leaveTemplate();
        way.leave(editor);
        EXPECT_FALSE(QFile::exists(PhotoFaceTemplatePath()));
    }

    // A template already waiting when the editor is shown is dropped too: the employee saved gets none.
    leaveTemplate();
    TFrmEditUser editor(*DM, op, TEmployeeEditor::Mode::Add, {}, sales);
    editor.show();
    EXPECT_FALSE(QFile::exists(PhotoFaceTemplatePath()));
    editor.L_bh->setText("60");
    editor.L_xm->setText("Sixty");
    op.answers.push_back(SureAnswer{false, false, false});
    EXPECT_TRUE(editor.S_OKClick());
    EXPECT_EQ(Scalar("select count(*) from Userinfo where Userid = '60'").toInt(), 1);
    // Counts every template row of the employee, whatever its finger number, so a face stored
    // under an unexpected number would be noticed too.
    EXPECT_EQ(Scalar("select count(*) from UserFinger where Userid = '60'").toInt(), 0);
}

// The eye beside the password shows its digits while it is held down, to an operator whose personnel
// rights hold "Show Password" (bit 9) only.
TEST_P(PersonnelPageTest, TheEyeShowsThePasswordWhileHeldWithTheRightOnly)
{
    // 0x3FF sets bits 0 to 9 and 0x1FF bits 0 to 8, so the second case lacks just bit 9. 0x200 is
    // bit 9 alone, and it is not enough without the rest of the personnel rights.
    const struct
    {
        const char *name;
        std::int32_t word;
        bool shown;
    } cases[] = {
        {"every personnel right", 0x3FF, true},
        {"all but Show Password", 0x1FF, false},
        {"Show Password without the area", 0x200, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        LoginUser.Power[4] = c.word;
        TFrmEditUser editor(*DM, op, TEmployeeEditor::Mode::Modify, "9", 0);
        editor.L_mm->setText("4321");
        editor.show();
        EXPECT_EQ(editor.img1->isVisibleTo(&editor), c.shown);
        EXPECT_EQ(editor.L_mm->echoMode(), QLineEdit::Password);
        // Emitted directly, so the press arrives even where the eye is hidden. The digits must
        // stay masked then, which shows that hiding the button isn't the sole protection.
        emit editor.img1->pressed();
        EXPECT_EQ(editor.L_mm->echoMode(), c.shown ? QLineEdit::Normal : QLineEdit::Password);
        emit editor.img1->released();
        EXPECT_EQ(editor.L_mm->echoMode(), QLineEdit::Password);
    }
}

STLX_BOTH_KINDS(PersonnelPageTest);

// A class of its own, so that the pictures can be instantiated for SQLite alone while the tests
// above run on both kinds of database.
class PersonnelPageScreenshot : public PersonnelPageTest
{
};

TEST_P(PersonnelPageScreenshot, ThePage)
{
    auto page = Open();
    page->model().selectKeys({"9"});
    page->model().setCurrentKey("9");
    page->show();
    // Lets the pending layout and paint events run, so that the picture shows the finished window.
    // The same is done before each later picture.
    QCoreApplication::processEvents();
    const QImage picture = page->grab().toImage();
    ASSERT_FALSE(picture.isNull());
    EXPECT_TRUE(SaveArtefact(picture, "personnel-page"));
    TFrmEditUser editor(*DM, op, TEmployeeEditor::Mode::Modify, "9", 0);
    stlx::sim::ScannerSimulator *scanner = nullptr;
    editor.SetEnrolmentDevices(Simulators(&scanner), clock);
    editor.show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(SaveArtefact(editor.grab().toImage(), "personnel-editor"));

    // The fingerprint page after an enrolment on the scanner, and the face page.
    editor.PageControl1->setCurrentIndex(TFrmEditUser::FingerPage);
    ASSERT_TRUE(scanner->SetScript("7*3 0*2 7*3"));
    editor.S_Enroll1->click();
    QCoreApplication::processEvents();
    EXPECT_TRUE(SaveArtefact(editor.grab().toImage(), "personnel-editor-fingerprint"));
    editor.PageControl1->setCurrentIndex(TFrmEditUser::FacePage);
    // Puts the photo error text on the face page so that the picture shows how it fits there.
    editor.Memo1->appendPlainText(ErrorPhotoText());
    QCoreApplication::processEvents();
    EXPECT_TRUE(SaveArtefact(editor.grab().toImage(), "personnel-editor-face"));
}

INSTANTIATE_TEST_SUITE_P(Kinds, PersonnelPageScreenshot, ::testing::Values(DbKind::SQLite), KindName());
