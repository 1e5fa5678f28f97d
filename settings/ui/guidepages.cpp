/*
 * Builds four wizard pages in code, each bound to a step object that it holds by reference, so the
 * step must outlive its page. Text edits are written into the step as they are typed, while button
 * handlers call a step method and then copy the step's state back into the controls, mostly
 * through refresh(). The page classes stay private to this translation unit, and callers get them
 * as TGuidePage pointers from the four Create functions at the end. Each constructor gives its
 * controls their object names first and calls TranslateControls last, because the captions are
 * found by those names.
 */
#include "settings/ui/guidepages.h"

#include "core/messagepump.h"
#include "core/ui/formtranslation.h"
#include "settings/departments.h"
#include "core/login/pageaction.h"
#include "settings/ui/departmenteditorwidget.h"
#include "settings/ui/pagewidgets.h"
#include "settings/wizard/companystep.h"
#include "settings/wizard/databasestep.h"
#include "settings/wizard/departmentsstep.h"
#include "settings/wizard/employeesstep.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// A label that reacts to a click, for the two pictures of the employees step.
class ClickablePicture : public QLabel
{
public:
    // Draws the picture once into a pixmap, so no paint handler is needed. The 75 by 75 square at
    // (8, 4) sits centred in 91 by 83: 8 + 75 + 8 across and 4 + 75 + 4 down.
    ClickablePicture(const char *name, const QColor &colour, const QString &symbol, QWidget *parent) : QLabel(parent)
    {
        setObjectName(QString::fromLatin1(name));
        setFixedSize(91, 83);
        setCursor(Qt::PointingHandCursor);
        QPixmap picture(91, 83);
        // A new QPixmap has undefined contents. Filling it with transparency also lets the frame
        // behind show around the rounded corners.
        picture.fill(Qt::transparent);
        QPainter painter(&picture);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(colour);
        painter.setPen(Qt::NoPen);
        painter.drawRoundedRect(QRectF(8, 4, 75, 75), 10, 10);
        // Text is drawn with the pen, which was switched off above to keep the square free of an
        // outline.
        painter.setPen(Qt::white);
        QFont font = painter.font();
        font.setPixelSize(40);
        font.setBold(true);
        painter.setFont(font);
        painter.drawText(QRectF(8, 4, 75, 75), Qt::AlignCenter, symbol);
        setPixmap(picture);
    }
    // Set by the page after construction. While it is empty a click does nothing, as
    // mouseReleaseEvent() tests it before the call.
    std::function<void()> clicked;

protected:
    // Acts on release and only if the pointer is still inside, so pressing the picture and
    // dragging off it cancels the click, as on a push button.
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && clicked)
            clicked();
    }
};

// Data runs one way here, from the controls into m_step.typed. The page does not override
// refresh(), so values that the step gets from elsewhere are not shown.
class CompanyPage : public TGuidePage
{
public:
    CompanyPage(TFrmGSset &step, QWidget *parent) : TGuidePage(parent), m_step(step)
    {
        setObjectName(QStringLiteral("FrmGSset"));
        auto *outer = new QVBoxLayout(this);
        auto *box = Named(new QGroupBox(QString::fromUtf8("公司信息"), this), "grp1");
        outer->addWidget(box);
        auto *form = new QFormLayout(box);
        // One helper serves six edits, because the pointer to member says which TRegResult field
        // an edit fills. With &TRegResult::email, for example, each change in edt6 assigns
        // m_step.typed.email.
        const auto edit = [&](const char *name, const char *labelName, const char *label, QString TRegResult::*field) {
            auto *e = NamedEdit(name, 0, box);
            e->setFixedWidth(217);
            form->addRow(NamedLabel(labelName, label, box), e);
            // field is captured by value, since the slot runs long after this helper's parameters
            // are gone.
            connect(e, &QLineEdit::textChanged, this, [this, field](const QString &text) { m_step.typed.*field = text; });
            return e;
        };
        edt1 = edit("edt1", "lbl1", "联系人*", &TRegResult::contacts);
        edt3 = edit("edt3", "lbl3", "公司*", &TRegResult::Company);
        edt9 = edit("edt9", "lbl9", "国家*", &TRegResult::country);
        edt6 = edit("edt6", "lbl6", "邮箱*", &TRegResult::email);
        edt4 = edit("edt4", "lbl4", "电话", &TRegResult::telephone);
        edt7 = edit("edt7", "lbl7", "网站", &TRegResult::website);
        mmo1 = Named(new QPlainTextEdit(box), "mmo1");
        mmo1->setFixedSize(217, 81);
        form->addRow(NamedLabel("lbl2", "地址", box), mmo1);
        // QPlainTextEdit::textChanged carries no text, unlike the QLineEdit signal, so the slot
        // reads the whole text back, line breaks included.
        connect(mmo1, &QPlainTextEdit::textChanged, this, [this] { m_step.typed.address = mmo1->toPlainText(); });
        TranslateControls(this, objectName());
    }

private:
    TFrmGSset &m_step;
    QLineEdit *edt1, *edt3, *edt9, *edt6, *edt4, *edt7;
    QPlainTextEdit *mmo1;
};

// Offers a database file in pnl2 or a server in pnl3, with one panel enabled at a time. Server,
// user and password are plain assignments to the step, while the kind, the file and the server's
// databases go through step methods whose outcome refresh() shows.
class DatabasePage : public TGuidePage
{
public:
    DatabasePage(TFrmDataSet &step, OperatorInterface &op, QWidget *parent) : TGuidePage(parent), m_step(step), m_op(op)
    {
        setObjectName(QStringLiteral("FrmDataSet"));
        auto *layout = new QVBoxLayout(this);
        rb1 = NamedRadio("rb1", "数据库文件", this);
        layout->addWidget(rb1);
        pnl2 = Named(new QWidget(this), "pnl2");
        auto *fileRow = new QHBoxLayout(pnl2);
        fileRow->addWidget(NamedLabel("lbl1", "数据库文件:", pnl2));
        edtDB_1 = NamedEdit("edtDB_1", 0, pnl2);
        // The path is never typed: refresh() fills it from m_step.filePath after the file dialog.
        edtDB_1->setReadOnly(true);
        fileRow->addWidget(edtDB_1, 1);
        btn2 = NamedButton("btn2", "浏览", pnl2);
        fileRow->addWidget(btn2);
        layout->addWidget(pnl2);

        rb2 = NamedRadio("rb2", "PostgreSQL", this);
        layout->addWidget(rb2);
        pnl3 = Named(new QWidget(this), "pnl3");
        auto *grid = new QGridLayout(pnl3);
        edtDB_2 = NamedEdit("edtDB_2", 0, pnl3);
        edtDB_3 = NamedEdit("edtDB_3", 0, pnl3);
        edtDB_4 = NamedEdit("edtDB_4", 0, pnl3);
        edtDB_4->setEchoMode(QLineEdit::Password);
        grid->addWidget(NamedLabel("lbl2", "服务器 IP:", pnl3), 0, 0);
        grid->addWidget(edtDB_2, 0, 1, 1, 3);
        grid->addWidget(NamedLabel("lbl3", "用户名:", pnl3), 1, 0);
        grid->addWidget(edtDB_3, 1, 1, 1, 3);
        grid->addWidget(NamedLabel("lbl4", "密码:", pnl3), 2, 0);
        grid->addWidget(edtDB_4, 2, 1, 1, 3);
        grid->addWidget(NamedLabel("lbl5", "数据库方式:", pnl3), 3, 0);
        // Radio buttons exclude others of the same parent. Having pnl3 as parent makes rb3 and rb4
        // a pair of their own, so choosing one does not uncheck rb2.
        rb3 = NamedRadio("rb3", "选择数据库", pnl3);
        rb4 = NamedRadio("rb4", "新建数据库", pnl3);
        grid->addWidget(rb3, 3, 1);
        grid->addWidget(rb4, 3, 2);
        grid->addWidget(NamedLabel("lbl6", "数据库名:", pnl3), 4, 0);
        cbb1 = Named(new QComboBox(pnl3), "cbb1");
        grid->addWidget(cbb1, 4, 1, 1, 2);
        btn3 = NamedButton("btn3", "开始新建", pnl3);
        // Stays off until chooseMode(true) makes cbb1 editable, as a new database needs a typed
        // name.
        btn3->setEnabled(false);
        grid->addWidget(btn3, 4, 3);
        lbl7 = NamedLabel("lbl7", "请稍等...", pnl3);
        lbl7->hide();
        grid->addWidget(lbl7, 5, 1, 1, 3);
        grid->setColumnStretch(1, 1);
        grid->setColumnStretch(2, 1);
        layout->addWidget(pnl3);
        layout->addStretch(1);
        // setChecked() does not emit clicked, so selectKind() does not run here. The server panel
        // is therefore disabled by hand, and the step is not told of a choice.
        rb1->setChecked(true);
        pnl3->setEnabled(false);

        // The texts are set before the connections below exist, so showing the step's values does
        // not write them back. The password edit starts empty.
        edtDB_2->setText(step.server);
        edtDB_3->setText(step.user);
        connect(edtDB_2, &QLineEdit::textChanged, this, [this](const QString &t) { m_step.server = t; });
        connect(edtDB_3, &QLineEdit::textChanged, this, [this](const QString &t) { m_step.user = t; });
        connect(edtDB_4, &QLineEdit::textChanged, this, [this](const QString &t) { m_step.password = t; });
        // clicked is used instead of toggled because selectKind() itself calls setChecked() on
        // both buttons, which would run a toggled slot again.
        connect(rb1, &QRadioButton::clicked, this, [this] { selectKind(true); });
        connect(rb2, &QRadioButton::clicked, this, [this] { selectKind(false); });
        connect(btn2, &QPushButton::clicked, this, [this] {
            // The dialog's result goes straight to the step, and refresh() then shows whichever
            // path the step holds afterwards.
            m_step.ChooseFile(m_op.ChooseOpenFile(QString(), QStringLiteral("SQLite (*.db)"), m_step.filePath));
            refresh();
        });
        connect(rb3, &QRadioButton::clicked, this, [this] { chooseMode(false); });
        connect(rb4, &QRadioButton::clicked, this, [this] { chooseMode(true); });
        // activated fires for a user's choice only, so the clearing and refilling in chooseMode()
        // does not choose a database.
        connect(cbb1, &QComboBox::activated, this, [this](int index) {
            // In create mode a picked entry merely fills the name edit; the step hears of the name
            // when btn3 is pressed.
            if (rb3->isChecked() && index >= 0)
                m_step.ChooseServerDatabase(cbb1->itemText(index));
            refresh();
        });
        connect(btn3, &QPushButton::clicked, this, [this] { create(); });
        TranslateControls(this, objectName());
    }

    // The underline follows chosenKind() and not the checked button, so a user can look at the
    // other panel and still see which kind the step holds.
    void refresh() override
    {
        edtDB_1->setText(m_step.filePath);
        // The kind in effect is underlined.
        for (QRadioButton *rb : {rb1, rb2}) {
            QFont font = rb->font();
            font.setUnderline((rb == rb1 && m_step.chosenKind() == DbKind::SQLite)
                              || (rb == rb2 && m_step.chosenKind() == DbKind::PostgreSQL));
            rb->setFont(font);
        }
    }

private:
    void selectKind(bool file)
    {
        m_step.SelectDatabaseKind(file);
        rb1->setChecked(file);
        rb2->setChecked(!file);
        pnl2->setEnabled(file);
        pnl3->setEnabled(!file);
    }
    // Switches cbb1 between picking an existing database (rb3) and typing a new name (rb4). Both
    // modes list the server's databases afresh.
    void chooseMode(bool create)
    {
        // Saved before setEditable() and clear() can lose it. In create mode it is put back at the
        // end, so a name typed earlier survives the new listing; in select mode it is dropped.
        const QString typed = cbb1->currentText();
        cbb1->setEditable(create);
        btn3->setEnabled(create);
        lbl7->show();
        // repaint() paints at once. An ordinary update would wait for the event loop, which gets
        // control back only after the listing has finished.
        repaint();
        m_step.ListServerDatabases();
        lbl7->hide();
        cbb1->clear();
        cbb1->addItems(m_step.databases);
        // Adding items to an empty combo box selects the first one. Resetting the index keeps a
        // database from looking chosen before the user picks it.
        cbb1->setCurrentIndex(-1);
        if (create)
            cbb1->setEditText(typed);
        refresh();
    }
    // Runs the creation with btn3 as its progress display: the callback writes each number it gets
    // on the button, and the saved caption is restored afterwards.
    void create()
    {
        const QString caption = btn3->text();
        // Disabled before the call because ProcessMessages() in the callback handles pending
        // events, and another click would start a second creation inside the first.
        btn3->setEnabled(false);
        m_step.CreateServerDatabase(cbb1->currentText(), [this](int run) {
            btn3->setText(QString::number(run));
            ProcessMessages();
        });
        btn3->setText(caption);
        btn3->setEnabled(true);
        refresh();
    }

    TFrmDataSet &m_step;
    OperatorInterface &m_op;
    QRadioButton *rb1, *rb2, *rb3, *rb4;
    QWidget *pnl2, *pnl3;
    QLineEdit *edtDB_1, *edtDB_2, *edtDB_3, *edtDB_4;
    QPushButton *btn2, *btn3;
    QComboBox *cbb1;
    QLabel *lbl7;
};

// Shows the step's department tree and edits it through the step. Items are linked to nodes by
// m_nodes, which must be rebuilt whenever the step's tree changes; hence the refresh() after a
// successful Save() or Delete().
class DepartmentsPage : public TGuidePage
{
public:
    DepartmentsPage(TFrmBMset &step, QWidget *parent) : TGuidePage(parent), m_step(step)
    {
        setObjectName(QStringLiteral("FrmBMset"));
        static const TDeptEditorNames names = {.treeLabel = "lbl1",
                                               .selectedLabel = "lbl2",
                                               .selectedLabelText = "当前部门的名称",
                                               .selectedLength = 0,
                                               .newLabel = "lbl3",
                                               .newLabelText = "输入新的部门的名称",
                                               .newName = "edt1",
                                               .add = "btn1",
                                               .addText = "新增",
                                               .rename = "btn2",
                                               .remove = "btn4",
                                               .save = "btn3",
                                               .cancel = "btn5",
                                               .note1 = "lbl4",
                                               .note2 = "lbl5"};
        m_form = new TDepartmentEditorWidget(names, this);
        auto *layout = new QVBoxLayout(this);
        layout->addWidget(m_form);

        // No current item, or one that is not in m_nodes, leaves the step's selection alone. The
        // name is read back from the step in either case.
        connect(m_form->tree, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *item) {
            if (item && m_nodes.contains(item))
                m_step.Select(m_nodes.value(item));
            m_form->selectedName->setText(m_step.selectedName());
        });
        // BeginAdd() and BeginRename() run before openEdit() and return the text that the name
        // edit starts with.
        connect(m_form->add, &QPushButton::clicked, this, [this] { openEdit(m_step.BeginAdd()); });
        connect(m_form->rename, &QPushButton::clicked, this, [this] { openEdit(m_step.BeginRename()); });
        connect(m_form->cancel, &QPushButton::clicked, this, [this] { closeEdit(); });
        connect(m_form->save, &QPushButton::clicked, this, [this] {
            // A refused name leaves the editor open with the typed text, ready to be corrected.
            if (m_step.Save(m_form->newName->text())) {
                closeEdit();
                refresh();
            }
        });
        connect(m_form->remove, &QPushButton::clicked, this, [this] {
            if (m_step.Delete())
                refresh();
        });
        closeEdit();
        TranslateControls(this, objectName());
    }

    // The tree drawn again from the step's, the selection kept.
    void refresh() override
    {
        // Without the blocker, clear() and setCurrentItem() would fire the slot above while
        // m_nodes may still point to nodes that a deletion has removed, and Select() would get one
        // of them.
        const QSignalBlocker blocker(m_form->tree);
        m_form->tree->clear();
        m_nodes.clear();
        QTreeWidgetItem *selected = nullptr;
        // A std::function, since the lambda has to call itself. A node's item is made before its
        // children's, which need it as parent; a null parent makes a top-level item.
        const std::function<void(const TDeptNode *, QTreeWidgetItem *)> add = [&](const TDeptNode *node,
                                                                                  QTreeWidgetItem *parent) {
            auto *item = parent ? new QTreeWidgetItem(parent, {node->name}) : new QTreeWidgetItem(m_form->tree, {node->name});
            m_nodes.insert(item, node);
            if (node == m_step.selected())
                selected = item;
            for (const auto &child : node->children)
                add(child.get(), item);
        };
        if (m_step.root())
            add(m_step.root(), nullptr);
        m_form->tree->expandAll();
        if (selected)
            m_form->tree->setCurrentItem(selected);
        m_form->selectedName->setText(m_step.selectedName());
        // An open edit is left alone, so a refresh in the middle of typing does not wipe the new
        // name.
        if (!m_step.editing())
            closeEdit();
    }

private:
    // The wizard's tree has every command open while no edit is.
    void openEdit(const QString &text)
    {
        m_form->ShowState({.selectedName = m_step.selectedName(), .newName = text, .editing = true});
    }
    // Also called with no edit open, by the constructor and by refresh(), so Cancel() has to be
    // harmless in that state.
    void closeEdit()
    {
        m_step.Cancel();
        m_form->ShowState({.selectedName = m_step.selectedName(), .commands = {.add = true, .edit = true, .del = true}});
    }

    TFrmBMset &m_step;
    TDepartmentEditorWidget *m_form;
    // Borrowed pointers on both sides: the tree widget owns the items and the step owns the nodes.
    QHash<QTreeWidgetItem *, const TDeptNode *> m_nodes;
};

class EmployeesPage : public TGuidePage
{
public:
    EmployeesPage(TFrmYGset &step, QWidget *parent) : TGuidePage(parent), m_step(step)
    {
        setObjectName(QStringLiteral("FrmYGset"));
        auto *layout = new QVBoxLayout(this);
        for (auto [name, text] :
             {std::pair{"lbl5", "1、请点击下面的第一个按钮获取标准的员工信息模版"},
              std::pair{"lbl6", "2、请在标准的员工信息模版中填写员工信息"},
              std::pair{"lbl103", "3、点击下面第二个按钮，选择填写好员工信息的文档上传的软件"},
              std::pair{"lbl104", "4、如暂不填写员工信息，可直接点击“下一步”跳过该向导，进入软件后可手动添加"}}) {
            auto *label = NamedLabel(name, text, this);
            label->setWordWrap(true);
            layout->addWidget(label);
        }
        auto *boxes = new QHBoxLayout;
        // Puts a picture and its caption into a white frame. The picture is created with the page
        // as parent and moves to the frame here.
        const auto box = [&](const char *labelName, const char *text, ClickablePicture *picture) {
            auto *frame = new QWidget(this);
            frame->setFixedSize(281, 97);
            // A child widget does not fill its own background by default, so the white set below
            // would not be painted without this.
            frame->setAutoFillBackground(true);
            QPalette palette = frame->palette();
            palette.setColor(QPalette::Window, Qt::white);
            frame->setPalette(palette);
            auto *row = new QHBoxLayout(frame);
            picture->setParent(frame);
            row->addWidget(picture);
            // Two lines where a caption is longer than the box beside the picture.
            QLabel *caption = NamedLabel(labelName, text, frame);
            caption->setWordWrap(true);
            row->addWidget(caption, 1);
            boxes->addWidget(frame);
        };
        // The numbering runs against the order on screen: img2, the down arrow, is the first box
        // and saves the template, while img1 is the second and imports.
        img2 = new ClickablePicture("img2", QColor(0x3a, 0x8e, 0xd8), QStringLiteral("↓"), this);
        img1 = new ClickablePicture("img1", QColor(0x4c, 0xaf, 0x50), QStringLiteral("↑"), this);
        box("lbl9", "1.获取标准员工模板", img2);
        box("lbl10", "2.上传已填员工信息", img1);
        layout->addLayout(boxes);
        lbl12 = Named(new QLabel(this), "lbl12");
        lbl12->setProperty("tag", 1);
        lbl12->setStyleSheet(QStringLiteral("color: red; font-size: 12px;"));
        layout->addWidget(lbl12);
        layout->addStretch(1);

        img2->clicked = [this] { m_step.SaveTemplate(); };
        img1->clicked = [this] {
            m_step.Import();
            lbl12->setText(m_step.resultLine);
        };
        // Import() reports through this callback while it is still running, so events are
        // processed to get each line painted. It captures the page, which must be alive whenever
        // the step reports.
        m_step.onProgress = [this](const QString &line) {
            lbl12->setText(line);
            ProcessMessages();
        };
        TranslateControls(this, objectName());
    }

    void refresh() override { lbl12->setText(m_step.resultLine); }

private:
    TFrmYGset &m_step;
    ClickablePicture *img1, *img2;
    QLabel *lbl12;
};

} // namespace

// As with the other Create functions, a parent takes ownership of the page; with a null parent the
// caller has to delete it.
TGuidePage *CreateCompanyPage(TFrmGSset &step, QWidget *parent)
{
    return new CompanyPage(step, parent);
}

// op is kept by reference for the file dialog and must outlive the page, just as step must.
TGuidePage *CreateDatabasePage(TFrmDataSet &step, OperatorInterface &op, QWidget *parent)
{
    return new DatabasePage(step, op, parent);
}

// The constructor does not draw the tree, so the page shows no departments until refresh() is
// called.
TGuidePage *CreateDepartmentsPage(TFrmBMset &step, QWidget *parent)
{
    return new DepartmentsPage(step, parent);
}

// Creating the page assigns step.onProgress, so of two pages on one step only the newer would show
// progress.
TGuidePage *CreateEmployeesPage(TFrmYGset &step, QWidget *parent)
{
    return new EmployeesPage(step, parent);
}
