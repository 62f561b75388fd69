// Typesets the Markdown user guide into an A4 PDF with page numbers.
#include <QFile>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QTextDocument>

#include <cstdio>

// Expects exactly two arguments, the Markdown source and the PDF to write. It exits with 2 on
// wrong usage, with 1 when the source cannot be opened, and with 0 once printing has been called.
int main(int argc, char** argv)
{
    // The application object is created before anything else because fonts and PDF painting need a
    // GUI application instance, even though no window is ever shown.
    QGuiApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: make-help SOURCE.md OUT.pdf\n");
        return 2;
    }
    QFile source(QString::fromLocal8Bit(argv[1]));
    if (!source.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "make-help: cannot read %s\n", argv[1]);
        return 1;
    }
    QTextDocument document;
    QFont font(QStringLiteral("Liberation Serif"));
    font.setPointSize(11);
    document.setDefaultFont(font);
    // The source is read as UTF-8. Unstyled text takes the 11-point default font set just above.
    document.setMarkdown(QString::fromUtf8(source.readAll()));

    QPdfWriter writer(QString::fromLocal8Bit(argv[2]));
    writer.setTitle(QStringLiteral("Тарволен: руководство пользователя"));
    writer.setCreator(QStringLiteral("Quorvale"));
    writer.setPageSize(QPageSize(QPageSize::A4));
    // The margins are 20 mm on the left and 18 mm on the top, right and bottom.
    writer.setPageMargins(QMarginsF(20, 18, 18, 18), QPageLayout::Millimeter);
    writer.setResolution(300);
    // print() lays the document out onto the writer's A4 pages, with the margins and 300 dpi
    // resolution set above.
    document.print(&writer);
    return 0;
}
