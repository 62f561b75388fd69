/*
 * Draws toolbar icons on a transparent 32-pixel square with one dark ink. icon() chooses a
 * magnifier with a sign, the text "123", a printer or a floppy by Picture, and textIcon() draws
 * any given text. Each drawer sets its own pen and brush on the painter it is given.
 */
#include "graphs/charticons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace charticons {

namespace {

constexpr int kSize = 32;
const QColor kInk(45, 62, 80);

void drawMagnifier(QPainter& p, const QString& sign)
{
    p.setPen(QPen(kInk, 2.5));
    p.setBrush(QColor(225, 238, 250));
    // The lens spans 4..22 and is centred on (13, 13), where the sign lines are centred too.
    p.drawEllipse(QRectF(4, 4, 18, 18));
    p.setPen(QPen(kInk, 4, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(20, 20), QPointF(28, 28));
    p.setPen(QPen(kInk, 2.5));
    // "+" and "-" share the horizontal bar; any sign other than "+", "-" or "=" leaves the lens
    // empty.
    if (sign == u"+" || sign == u"-")
        p.drawLine(QPointF(8.5, 13), QPointF(17.5, 13));
    if (sign == u"+")
        p.drawLine(QPointF(13, 8.5), QPointF(13, 17.5));
    if (sign == u"=") {
        p.drawLine(QPointF(8.5, 11), QPointF(17.5, 11));
        p.drawLine(QPointF(8.5, 15), QPointF(17.5, 15));
    }
}

void drawText(QPainter& p, const QString& text)
{
    QFont font;
    font.setBold(true);
    // Text longer than two characters, such as "123", gets the smaller size so that it fits within
    // the 32-pixel width.
    font.setPixelSize(text.size() > 2 ? 13 : 17);
    p.setFont(font);
    p.setPen(kInk);
    p.drawText(QRect(0, 0, kSize, kSize), Qt::AlignCenter, text);
}

void drawPrinter(QPainter& p)
{
    p.setPen(QPen(kInk, 2));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(9, 3, 14, 10));  // paper going in
    p.setBrush(QColor(190, 200, 210));
    // The body is drawn after the paper going in, so it covers that sheet's lower edge; the paper
    // coming out is drawn over the body.
    p.drawRoundedRect(QRectF(3, 12, 26, 12), 2, 2);
    p.setBrush(Qt::white);
    p.drawRect(QRectF(9, 20, 14, 9));  // paper coming out
}

void drawFloppy(QPainter& p)
{
    p.setPen(QPen(kInk, 2));
    p.setBrush(QColor(70, 110, 160));
    QPainterPath body;
    body.moveTo(4, 4);
    body.lineTo(24, 4);
    // The corner from (24, 4) to (28, 8) is cut off.
    body.lineTo(28, 8);
    body.lineTo(28, 28);
    body.lineTo(4, 28);
    body.closeSubpath();
    p.drawPath(body);
    p.setBrush(Qt::white);
    // Shutter at the top edge, label at the bottom.
    p.drawRect(QRectF(9, 4, 12, 8));
    p.drawRect(QRectF(8, 17, 16, 11));
}

}  // namespace

QIcon textIcon(const QString& text)
{
    QPixmap pixmap(kSize, kSize);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    drawText(p, text);
    // The painter is ended before the pixmap is wrapped, so the painting is finished when QIcon
    // takes it.
    p.end();
    return QIcon(pixmap);
}

QIcon icon(Picture picture)
{
    QPixmap pixmap(kSize, kSize);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    switch (picture) {
    case Picture::ZoomIn:
        drawMagnifier(p, QStringLiteral("+"));
        break;
    case Picture::ZoomOut:
        drawMagnifier(p, QStringLiteral("-"));
        break;
    case Picture::UnZoom:
        drawMagnifier(p, QStringLiteral("="));
        break;
    case Picture::Numbers:
        drawText(p, QStringLiteral("123"));
        break;
    case Picture::Print:
        drawPrinter(p);
        break;
    case Picture::Save:
        drawFloppy(p);
        break;
    }
    p.end();
    return QIcon(pixmap);
}

}  // namespace charticons
