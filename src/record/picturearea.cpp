#include "record/picturearea.h"

#include <QImageReader>
#include <QPainter>

#include <algorithm>

ShownPicture readPicture(const QString& path, const QSize& limit, qint64 maxWholePixels)
{
    QImageReader reader(path);
    reader.setAutoTransform(true);
    const QSize full = reader.size();
    if (full.isValid() && (full.width() > limit.width() || full.height() > limit.height())) {
        // Only JPEG really decodes at a smaller size; the other readers decode the whole picture
        // first and scale it afterwards.
        const bool decodesSmaller = reader.format() == "jpeg" || reader.format() == "jpg";
        if (!decodesSmaller && qint64(full.width()) * full.height() > maxWholePixels) {
            ShownPicture refused;
            refused.error = QStringLiteral("рисунок %1 x %2 слишком велик для просмотра здесь, "
                                           "откройте его кнопкой \"Открыть документ\"")
                                .arg(full.width())
                                .arg(full.height());
            return refused;
        }
        reader.setScaledSize(full.scaled(limit, Qt::KeepAspectRatio));
    }
    // Formats that cannot decode at a smaller size (PNG, BMP) need room for the whole picture
    // first, up to a gigabyte; beyond that the file is refused with a message.
    const int usualLimit = QImageReader::allocationLimit();
    if (full.isValid())
        QImageReader::setAllocationLimit(int(std::clamp<qint64>(qint64(full.width()) * full.height() * 4 / (1024 * 1024) + 1,
                                                                usualLimit, 1024)));
    ShownPicture shown;
    shown.image = reader.read();
    QImageReader::setAllocationLimit(usualLimit);
    if (shown.image.isNull())
        shown.error = reader.errorString();
    return shown;
}

PictureArea::PictureArea(QWidget* parent) : QWidget(parent) {}

void PictureArea::setImage(const QImage& image)
{
    image_ = image;
    update();
}

void PictureArea::paintEvent(QPaintEvent*)
{
    if (image_.isNull())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QSize size = image_.size().scaled(this->size(), Qt::KeepAspectRatio);
    const QRect target(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size);
    painter.drawImage(target, image_);
}
