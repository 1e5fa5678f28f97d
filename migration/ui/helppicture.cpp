/*
 * Draws the help picture from the live window: a grab of its upper part with two numbered frames,
 * and below it the explanations with matching numbers. The texts are measured first, because their
 * heights decide the height of the image, and are then painted into the same rectangles. The
 * frames are taken from the widgets' current geometry, so the window should have been through
 * TranslateForm() before the call.
 */
#include "migration/ui/helppicture.h"

#include "migration/ui/TFrmCirrolift.h"

#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QToolButton>

namespace {
const QColor MarkColour(0xd0, 0x1c, 0x1c);
constexpr int Margin = 12;
constexpr int BadgeRadius = 8;

void DrawBadge(QPainter &painter, QPoint centre, int number)
{
    painter.setPen(Qt::NoPen);
    painter.setBrush(MarkColour);
    painter.drawEllipse(centre, BadgeRadius, BadgeRadius);
    painter.setPen(Qt::white);
    QFont font = painter.font();
    font.setBold(true);
    font.setPixelSize(12);
    painter.setFont(font);
    painter.drawText(QRect(centre - QPoint(BadgeRadius, BadgeRadius), QSize(2 * BadgeRadius, 2 * BadgeRadius)), Qt::AlignCenter,
                     QString::number(number));
}
} // namespace

QImage DrawHelpPicture(TFrmCirrolift &window)
{
    const QString section = window.objectName();
    const LanguageSource language = window.settings().language();
    struct Line
    {
        int badge; // 0: none
        QString text;
    };
    const Line lines[] = {
        {1, ReadLanguageString(language, section, QStringLiteral("HelpCompanyCode"),
                               QStringLiteral("公司编号：贵公司 StellanoxCloud 账号的编号。"))},
        {2, ReadLanguageString(language, section, QStringLiteral("HelpPassword"),
                               QStringLiteral("设备通讯密码：该账号的设备通讯密码。"))},
        {0, ReadLanguageString(language, section, QStringLiteral("HelpWhere"),
                               QStringLiteral("在哪里找到：以公司管理员身份登录 StellanoxCloud，两项都在公司信息中；"
                                              "没有时请向账号的管理员索取。"))},
    };

    // The window down to its buttons; the log below them tells nothing here.
    const int width = window.width();
    // The log starts at y 258, so 254 rows are shown; the buttons end above that, at 218 + 30 =
    // 248.
    const int shown = window.Memo1->geometry().top() - 4;
    QFont font = window.font();
    font.setBold(false);
    // A size in pixels keeps the layout independent of the screen's resolution setting.
    font.setPixelSize(13);
    const QFontMetrics metrics(font);
    // 12 + 16 + 8 = 36. The line without a badge starts there too, so the texts line up.
    const int textLeft = Margin + 2 * BadgeRadius + 8;
    QList<QRect> boxes;
    int y = shown + Margin;
    for (const Line &line : lines) {
        // 1000 is only spare height to wrap in; of the result just the height is used.
        const QRect box = metrics.boundingRect(QRect(textLeft, y, width - textLeft - Margin, 1000),
                                               Qt::TextWordWrap | Qt::AlignLeft, line.text);
        // At least 16 high, so that the badge of a one-line text fits beside it.
        boxes << QRect(textLeft, y, width - textLeft - Margin, std::max(box.height(), 2 * BadgeRadius));
        y += boxes.back().height() + 8;
    }

    // y still holds the gap of 8 after the last text; taking it off leaves just the margin below.
    QImage picture(width, y + Margin - 8, QImage::Format_RGB32);
    picture.fill(Qt::white);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // The target rectangle brings a grab from a high-density screen back to the window's logical
    // size.
    painter.drawPixmap(QRect(0, 0, width, shown), window.grab(QRect(0, 0, width, shown)));
    painter.setPen(QColor(0x8a, 0xa0, 0xb8));
    // The outline of a one-pixel pen reaches one pixel past the given size, hence the - 1.
    painter.drawRect(0, 0, width - 1, shown - 1);

    // The two entries, each with its label, framed and numbered.
    const auto mark = [&](int number, const QWidget *label, const QWidget *field) {
        // For a label at x 24 the frame starts at 20 and the badge's centre lies at 20 - 8 - 2 =
        // 10, so the badge covers 2 to 18, left of the frame.
        const QRect area = label->geometry().united(field->geometry()).adjusted(-4, -3, 4, 3);
        painter.setPen(QPen(MarkColour, 3));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(area, 4, 4);
        DrawBadge(painter, QPoint(area.left() - BadgeRadius - 2, area.center().y()), number);
    };
    mark(1, window.Label2, window.E_gsbh);
    mark(2, window.Label3, window.E_txmm);

    for (qsizetype i = 0; i < boxes.size(); ++i) {
        if (lines[i].badge)
            DrawBadge(painter, QPoint(Margin + BadgeRadius, boxes[i].top() + BadgeRadius), lines[i].badge);
        // Set for each line again, because DrawBadge leaves its bold font and white pen in the
        // painter.
        painter.setFont(font);
        painter.setPen(Qt::black);
        painter.drawText(boxes[i], Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, lines[i].text);
    }
    return picture;
}
