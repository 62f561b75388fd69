#pragma once
#include <QImage>
#include <QWidget>

// A picture file read for showing. Pictures larger than `limit` are scaled while they are read
// (JPEG decodes at a fraction of its size), so a 12,000 x 9,000 scan neither freezes the window
// nor fills the memory. A format that must be decoded whole (PNG, BMP) is refused above
// `maxWholePixels`, since decoding it would freeze the window for seconds; the physician opens
// such a file with the system's program. A missing, truncated or foreign file gives `error`.
struct ShownPicture {
    QImage image;
    QString error;
    bool ok() const { return !image.isNull(); }
};
ShownPicture readPicture(const QString& path, const QSize& limit = QSize(4096, 4096),
                         qint64 maxWholePixels = 30'000'000);

// Draws its picture scaled to its own bounds, keeping the aspect ratio. The viewer moves and
// resizes it inside its panel to zoom and pan.
class PictureArea : public QWidget {
    Q_OBJECT
public:
    explicit PictureArea(QWidget* parent = nullptr);

    void setImage(const QImage& image);
    const QImage& image() const { return image_; }
    void clear() { setImage({}); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage image_;
};
