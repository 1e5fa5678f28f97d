// The form declarations: rows of named labels, boxes given as lists and grid cells put each control
// where the declaration says, with the tab order of the declaration.
#include "core/ui/formlayout.h"
#include "../support/test_application.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

// The focus chain is a ring that comes back to the window, which ends the loop. Labels have names
// too, but their focus policy leaves them out, and so do empty names for inner widgets.
QStringList TabOrder(QWidget *window)
{
    QStringList names;
    for (QWidget *w = window->nextInFocusChain(); w != window; w = w->nextInFocusChain())
        if (w->focusPolicy() != Qt::NoFocus && !w->objectName().isEmpty())
            names << w->objectName();
    return names;
}

// The editor starts without a parent. It gets one, and with it an owner, when its layout is
// installed on a window.
QLineEdit *Editor(const char *name)
{
    auto *edit = new QLineEdit;
    edit->setObjectName(QString::fromLatin1(name));
    return edit;
}

} // namespace

TEST(FormLayout, RowsNameTheirLabelsAndTheTabOrderFollowsTheDeclaration)
{
    TestApplication();
    QWidget window;
    QLineEdit *second = Editor("second"), *first = Editor("first"), *third = Editor("third");
    auto *check = new QCheckBox;
    check->setObjectName(QStringLiteral("check"));
    auto *form = new QFormLayout;
    AddRows(
        form,
        {{"LabelFirst", "第一:", first}, {"LabelPair", "Pair:", HBox({{second, 1}, check})}, {"LabelThird", "Third:", third}});
    // Installing the layout gives labels and controls their parent, also those in the nested box.
    // The parent and tab order checks below need this step.
    window.setLayout(form);

    ASSERT_EQ(form->rowCount(), 3);
    const char *labels[][2] = {{"LabelFirst", "第一:"}, {"LabelPair", "Pair:"}, {"LabelThird", "Third:"}};
    for (int row = 0; row < 3; ++row) {
        auto *label = qobject_cast<QLabel *>(form->itemAt(row, QFormLayout::LabelRole)->widget());
        ASSERT_TRUE(label) << row;
        EXPECT_EQ(label->objectName(), QString::fromLatin1(labels[row][0]));
        EXPECT_EQ(label->text(), QString::fromUtf8(labels[row][1]));
        EXPECT_EQ(label->parentWidget(), &window);
    }
    EXPECT_EQ(form->labelForField(first), form->itemAt(0, QFormLayout::LabelRole)->widget());
    // The field of this row is a box and not a widget, so it is reached through layout(). The
    // stretch of 1 comes from {second, 1}.
    auto *pair = qobject_cast<QHBoxLayout *>(form->itemAt(1, QFormLayout::FieldRole)->layout());
    ASSERT_TRUE(pair);
    EXPECT_EQ(pair->stretch(0), 1);
    // Created in another order, the controls take the tab order of the declaration.
    EXPECT_EQ(TabOrder(&window), QStringList({"first", "second", "check", "third"}));
}

TEST(FormLayout, BoxesTakeStretchesSpacesAndAlignmentsAndGridCellsTheirSpans)
{
    TestApplication();
    QWidget window;
    auto *ok = new QPushButton;
    auto *cancel = new QPushButton;
    // Each entry becomes one item, in order: stretch at 0, ok at 1, a space of 20 at 2, cancel at
    // 3 and a stretch with factor 0 at 4.
    QHBoxLayout *row = HBox({TBoxItem::Stretch(1), {ok, 0, Qt::AlignTop}, TBoxItem::Space(20), cancel, TBoxItem::Stretch()});
    ASSERT_EQ(row->count(), 5);
    EXPECT_EQ(row->stretch(0), 1);
    EXPECT_TRUE(row->itemAt(0)->spacerItem());
    EXPECT_EQ(row->itemAt(1)->widget(), ok);
    EXPECT_EQ(row->itemAt(1)->alignment(), Qt::AlignTop);
    ASSERT_TRUE(row->itemAt(2)->spacerItem());
    EXPECT_EQ(row->itemAt(2)->spacerItem()->sizeHint().width(), 20);
    EXPECT_EQ(row->itemAt(3)->widget(), cancel);
    EXPECT_EQ(row->stretch(4), 0);

    auto *wide = Editor("wide");
    // The numbers of a cell are row, column, row span and column span, so the nested box starts at
    // row 1, column 1 and covers two of each.
    auto *grid = Place(new QGridLayout(&window), {{wide, 0, 0, 1, 3}, {row, 1, 1, 2, 2}});
    EXPECT_EQ(wide->parentWidget(), &window) << "a grid on a widget takes its cells' widgets at once";
    int r, c, rs, cs;
    grid->getItemPosition(grid->indexOf(wide), &r, &c, &rs, &cs);
    EXPECT_EQ(std::vector<int>({r, c, rs, cs}), std::vector<int>({0, 0, 1, 3}));
    // Items are numbered in the order of the cells, so index 1 is the nested box.
    grid->getItemPosition(1, &r, &c, &rs, &cs);
    EXPECT_EQ(grid->itemAt(1)->layout(), row);
    EXPECT_EQ(std::vector<int>({r, c, rs, cs}), std::vector<int>({1, 1, 2, 2}));
    // The button was put into a box that had no window yet; it gets its parent when the grid takes
    // that box.
    EXPECT_EQ(ok->parentWidget(), &window);
}
