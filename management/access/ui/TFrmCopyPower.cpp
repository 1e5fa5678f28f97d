/*
 * Lets the operator type a source employee's id, look at his rights first, and copy them to the
 * employees handed to the constructor. Both buttons pass the text of E_UID to the TCopyPower
 * member, which does the checks and the storing; the dialog adds the input limits, the progress
 * bar and the closing.
 */
#include "management/access/ui/TFrmCopyPower.h"

#include "management/access/ui/TFrmSetPower.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpressionValidator>

TFrmCopyPower::TFrmCopyPower(OperatorInterface &op, QList<TSelectedEmployee> selected, QWidget *parent)
    : TCaptionDialog(QStringLiteral("FrmCopyPower"), QString::fromUtf8("复制功能权限"), QSize(420, 190), true, parent), copy(op),
      m_op(op), m_selected(std::move(selected))
{
    AddLabel(QStringLiteral("Label1"), QString::fromUtf8("被复制人员的考勤号："), QPoint(20, 52));
    E_UID = new QLineEdit(this);
    E_UID->setObjectName(QStringLiteral("E_UID"));
    E_UID->setGeometry(20, 74, 300, 26);
    E_UID->setMaxLength(TCopyPower::SourceIdLength);
    E_UID->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), E_UID));
    SpeedButton1 = AddButton(QStringLiteral("SpeedButton1"), QStringLiteral("..."), QRect(326, 74, 40, 26));
    PB_ = new QProgressBar(this);
    PB_->setObjectName(QStringLiteral("PB_"));
    PB_->setGeometry(20, 110, 380, 14);
    S_OK = AddButton(QStringLiteral("S_OK"), QString::fromUtf8("确定(&O)"), QRect(200, 140, 95, 30));
    S_Exit = AddButton(QStringLiteral("S_Exit"), QString::fromUtf8("取消(&C)"), QRect(305, 140, 95, 30));
    copy.progress = [this](int position, int maximum) {
        // A QProgressBar whose minimum and maximum are both 0 shows a busy indicator, so the
        // maximum stays at least 1.
        PB_->setMaximum(std::max(1, maximum));
        PB_->setValue(position);
    };

    connect(SpeedButton1, &QPushButton::clicked, this, [this] {
        TFrmSetPower view(m_op, QString(), {}, true, this);
        if (!copy.ViewSourceRights(E_UID->text(), view.rights))
            return;
        // The rights were loaded into the table after the model was built, so the model has to
        // read it again.
        view.model.refresh();
        if (viewShown)
            viewShown(view);
        else
            view.exec();
    });
    connect(S_OK, &QPushButton::clicked, this, [this] {
        S_OK->setEnabled(false);
        QApplication::setOverrideCursor(Qt::WaitCursor);
        const TAccessOutcome outcome = copy.CopyRights(E_UID->text(), m_selected);
        QApplication::restoreOverrideCursor();
        S_OK->setEnabled(true);
        // Any other outcome leaves the dialog open with the typed id, so the operator can correct
        // it or cancel.
        if (outcome == TAccessOutcome::Done)
            accept();
    });
    connect(S_Exit, &QPushButton::clicked, this, &QDialog::reject);
}

bool TFrmCopyPower::FormKeyDown(QKeyEvent *event)
{
    // The Alt key alone would open no menu here: it is swallowed.
    return event->key() == Qt::Key_Alt;
}
