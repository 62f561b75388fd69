// make-docs: the documents and pictures shipped in the program folder, made from text sources.
//   make-docs docx SCRIPT OUT.docx            a template from a document description
//   make-docs picture SOURCE.svg WIDTH DPI OUT   a PNG or JPEG drawn from an SVG drawing
#include "templatescript.h"

#include "reports/worddocument.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <cstdio>

namespace {

int fail(const QString& message)
{
    std::fprintf(stderr, "make-docs: %s\n", qPrintable(message));
    return 1;
}

int makeDocx(const QString& script, const QString& out)
{
    reports::WordDocument doc;
    QString error;
    if (!playDocumentScript(script, doc, &error) || !doc.saveAs(out, &error))
        return fail(error);
    return 0;
}

int makePicture(const QString& svg, const QString& out, int width, int dpi)
{
    QSvgRenderer renderer(svg);
    if (!renderer.isValid())
        return fail(svg + QStringLiteral(": не читается как SVG"));
    const QSizeF size = renderer.defaultSize();
    const int height = qRound(width * size.height() / size.width());
    const bool jpeg = out.endsWith(QLatin1String(".jpg"), Qt::CaseInsensitive);
    QImage image(width, height, jpeg ? QImage::Format_RGB32 : QImage::Format_ARGB32);
    image.fill(jpeg ? Qt::white : Qt::transparent);
    // The resolution makes word processors place the picture at its intended size.
    image.setDotsPerMeterX(qRound(dpi / 0.0254));
    image.setDotsPerMeterY(qRound(dpi / 0.0254));
    QPainter painter(&image);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    renderer.render(&painter);
    painter.end();
    if (!image.save(out, nullptr, jpeg ? 92 : -1))
        return fail(out + QStringLiteral(": не удалось записать"));
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 4 && args[1] == u"docx")
        return makeDocx(args[2], args[3]);
    if (args.size() == 6 && args[1] == u"picture")
        return makePicture(args[2], args[5], args[3].toInt(), args[4].toInt());
    return fail(QStringLiteral("usage: make-docs docx SCRIPT OUT | picture SVG WIDTH DPI OUT"));
}
