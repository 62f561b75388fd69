/*
 * Draws the numbered flag icon of each centre mark from 0 to `kCentreMarkCount` − 1, and a grid
 * delegate that shows these icons and edits the mark with a combo box. Icons are drawn on first
 * request at four sizes and cached per mark. The delegate maps each cell value to a mark, where a
 * non-integer gives −1 and so a null icon and empty text. The combo stores its choice into the
 * model at once.
 */
#include "handbooks/centermarks.h"

#include <QColor>
#include <QComboBox>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <array>

namespace {

QPixmap drawMark(int mark, int size)
{
    // One colour per mark, indexed by the mark itself; `centreMarkIcon` checks the range before
    // calling.
    static const std::array<QColor, kCentreMarkCount> colours = {
        QColor(0xE5, 0x39, 0x35), QColor(0xFB, 0x8C, 0x00), QColor(0xFD, 0xD8, 0x35), QColor(0x43, 0xA0, 0x47),
        QColor(0x00, 0x89, 0x7B), QColor(0x1E, 0x88, 0xE5), QColor(0x39, 0x49, 0xAB), QColor(0x8E, 0x24, 0xAA),
        QColor(0xD8, 0x1B, 0x60), QColor(0x6D, 0x4C, 0x41), QColor(0x75, 0x75, 0x75)};
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // Drawn on a 24-unit square scaled to the pixmap, so one set of coordinates serves every size.
    p.scale(size / 24.0, size / 24.0);
    p.setPen(QPen(QColor(0x37, 0x47, 0x4F), 2.0, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(4, 2.5), QPointF(4, 22));  // the pole
    QPainterPath flag;
    flag.moveTo(5, 3);
    flag.lineTo(21, 3);
    flag.lineTo(18, 9);
    flag.lineTo(21, 15);
    flag.lineTo(5, 15);
    flag.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(colours[mark]);
    p.drawPath(flag);
    QFont font;
    font.setPixelSize(10);
    font.setBold(true);
    p.setFont(font);
    // Mark 2 gets dark text on its flag, every other mark white.
    p.setPen(mark == 2 ? QColor(0x37, 0x47, 0x4F) : Qt::white);
    // The text box covers the flag up to the notch, which starts at x 18.
    p.drawText(QRectF(5, 3, 13, 12), Qt::AlignCenter, QString::number(mark));
    return pixmap;
}

}  // namespace

QIcon centreMarkIcon(int mark)
{
    // An out-of-range mark gets a null icon and nothing is cached.
    if (mark < 0 || mark >= kCentreMarkCount)
        return {};
    // Never freed: icons must not outlive the application in static destructors.
    static auto* icons = new std::array<QIcon, kCentreMarkCount>;
    QIcon& icon = (*icons)[mark];
    // A mark's icon is drawn at all four sizes on its first request and reused after.
    if (icon.isNull()) {
        for (int size : {16, 24, 32, 48})
            icon.addPixmap(drawMark(mark, size));
    }
    return icon;
}

namespace {

// −1 when the value does not convert to an integer, e.g. an empty text.
int markOf(const QVariant& value)
{
    bool ok = false;
    const int mark = value.toInt(&ok);
    return ok ? mark : -1;
}

}  // namespace

CentreMarkDelegate::CentreMarkDelegate(QObject* parent)
    : widgets::IconColumnDelegate([](const QVariant& v) { return centreMarkIcon(markOf(v)); },
                                  [](const QVariant& v) {
                                      // The cell text is the mark number, empty for anything out
                                      // of range.
                                      const int mark = markOf(v);
                                      return mark >= 0 && mark < kCentreMarkCount ? QString::number(mark) : QString();
                                  },
                                  parent)
{
}

QWidget* CentreMarkDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const
{
    auto* combo = new QComboBox(parent);
    combo->setObjectName(QStringLiteral("cbxFlag"));
    // Each item carries its mark as data, which `setModelData` writes back.
    for (int mark = 0; mark < kCentreMarkCount; ++mark)
        combo->addItem(centreMarkIcon(mark), QString::number(mark), mark);
    // The choice is stored as soon as it is made, as a drop-down in a grid does.
    connect(combo, &QComboBox::activated, this, [this, combo] {
        // `createEditor` is const but emitting the signals needs a non-const object.
        auto* self = const_cast<CentreMarkDelegate*>(this);
        emit self->commitData(combo);
        emit self->closeEditor(combo);
    });
    return combo;
}

void CentreMarkDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    auto* combo = static_cast<QComboBox*>(editor);
    // `findData` gives −1 for a value that is no mark; `std::max` then selects mark 0.
    combo->setCurrentIndex(std::max(0, combo->findData(markOf(index.data(Qt::EditRole)))));
}

void CentreMarkDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    // Stores the chosen item's mark, an integer, not its text.
    model->setData(index, static_cast<QComboBox*>(editor)->currentData(), Qt::EditRole);
}
