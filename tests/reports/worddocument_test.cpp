// The .docx writer against a real reader: LibreOffice converts what we write to PDF.
#include "officetext.h"
#include "reports/docxpackage.h"
#include "reports/worddocument.h"
#include "support/tempappdir.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using reports::WordDocument;
using namespace reportstest;

namespace {

// Writes a 200×80 solid blue PNG at `path` and returns the path, so the call can be passed
// straight to addPicture.
QString writePng(const QString& path)
{
    QImage image(200, 80, QImage::Format_ARGB32);
    image.fill(Qt::blue);
    image.save(path);
    return path;
}

}  // namespace

TEST(WordDocument, TypedDocumentOpensInLibreOfficeWithItsTextInOrder)
{
    QTemporaryDir dir;
    WordDocument doc;
    doc.newDocument();
    // A new document counts as saved; typing makes it unsaved and saveAs makes it saved again.
    EXPECT_TRUE(doc.saved());
    doc.setPageMargins(42.5, 42.5, 42.5, 42.5);
    doc.setAlignment(WordDocument::Align::Center);
    doc.setFontName(QStringLiteral("Arial"));
    doc.setFontSize(18);
    doc.setBold(true);
    // Typed at 18 pt bold; the XML check expects this as w:sz 36, since Word font sizes count
    // half-points.
    doc.typeText(QStringLiteral("Кабинет «Кворвейл»"));
    doc.setBold(false);
    doc.setFontSize(12);
    // "\r\n" ends a paragraph; bodyText later shows each paragraph break as "\n".
    doc.typeText(QStringLiteral("\r\nвторая строка\r\n"));
    EXPECT_FALSE(doc.saved());
    const double y = doc.verticalPosition();
    // The rules are drawn relative to the current typing position, 3 and 6 points below it; the
    // 2-point rule appears as a:ln w="25400" (2 × 12700 EMU per point).
    doc.addLine(50, y + 3, 550, y + 3, 1);
    doc.addLine(50, y + 6, 550, y + 6, 2);
    doc.setAlignment(WordDocument::Align::Left);
    doc.setItalic(true);
    // Everything typed is escaped: markup characters and a control character stay harmless.
    doc.typeText(QStringLiteral("Текст <b>&amp; \"кавычки\" 'и' </w:t>\x01 конец\r\n"));
    doc.setItalic(false);
    ASSERT_TRUE(doc.addPicture(writePng(dir.filePath("pic.png"))));
    doc.typeText(QStringLiteral("\r\nпосле рисунка\r\n"));
    // Footer text is typed between body paragraphs, yet LibreOffice's text lists it after the last
    // body paragraph.
    doc.seekFooter();
    doc.typeText(QStringLiteral("нижний колонтитул"));
    doc.seekMainDocument();
    doc.typeText(QStringLiteral("последний абзац"));
    const QString path = dir.filePath("typed.docx");
    QString error;
    ASSERT_TRUE(doc.saveAs(path, &error)) << error.toStdString();
    EXPECT_TRUE(doc.saved());

    const QString text = officeText(path);
    ASSERT_FALSE(text.isEmpty()) << "LibreOffice could not read the document";
    QString missing;
    EXPECT_TRUE(inOrder(text, {"Кабинет «Кворвейл»", "вторая строка", "Текст <b>&amp; \"кавычки\" 'и' </w:t> конец",
                               "после рисунка", "последний абзац", "нижний колонтитул"},
                        &missing))
        << missing.toStdString() << "\n" << text.toStdString();

    QMap<QString, QByteArray> parts;
    // Unzips the saved package into a map from part name to its bytes, so the raw XML can be
    // searched.
    ASSERT_TRUE(reports::readDocxParts(path, parts, &error));
    const QByteArray xml = parts.value("word/document.xml");
    EXPECT_TRUE(xml.contains("w:ascii=\"Arial\"") && xml.contains("<w:sz w:val=\"36\"/>"));
    EXPECT_TRUE(xml.contains("<w:i/>") && xml.contains("w:jc w:val=\"center\""));
    EXPECT_TRUE(xml.contains("<a:ln w=\"25400\">")) << "the thick rule";
    // The picture is stored under the document's own media name, separate from the file name it
    // was read from.
    EXPECT_TRUE(parts.contains("word/footer1.xml") && parts.contains("word/media/quorvale1.png"));
}

TEST(WordDocument, InsertionPointAtTheStartTypesBeforeTheText)
{
    WordDocument doc;
    doc.newDocument();
    doc.typeText(QStringLiteral("второй\r\nтретий"));
    // homeKey moves the insertion point to the start of the body, so the next text goes before
    // what was typed.
    doc.homeKey();
    doc.typeText(QStringLiteral("первый\r\n"));
    EXPECT_EQ(doc.bodyText(), QStringLiteral("первый\nвторой\nтретий"));
}

TEST(WordDocument, VerticalPositionFollowsTheTypedLines)
{
    WordDocument doc;
    doc.newDocument();
    doc.setPageMargins(40, 40, 40, 40);
    EXPECT_DOUBLE_EQ(doc.verticalPosition(), 40);
    doc.setFontSize(20);
    doc.typeText(QStringLiteral("заголовок\r\n"));
    // The test expects a 20 pt line to take 23 points below the 40-point top margin.
    EXPECT_DOUBLE_EQ(doc.verticalPosition(), 40 + 23);
    doc.setFontSize(10);
    doc.setLineSpacing(16);  // "at least" spacing larger than the font's own line
    doc.setSpaceBefore(3);
    doc.setSpaceAfter(3);
    doc.typeText(QStringLiteral("строка\r\n"));
    // 40 + 23 + 3 + 16 + 3 + 3 = 88: the 16-point line spacing wins over the 10 pt font's own line
    // height.
    EXPECT_DOUBLE_EQ(doc.verticalPosition(), 40 + 23 + 3 + 16 + 3 + 3);
    // A paragraph longer than the text width takes several lines.
    doc.typeText(QString(300, u'ж') + QStringLiteral("\r\n"));
    EXPECT_GT(doc.verticalPosition(), 40 + 23 + 3 + 16 + 3 + 3 + 3 * 16);
}

TEST(WordDocument, ReplaceAllFindsPlaceholdersAlsoWhenSplitOverRuns)
{
    struct Case {
        // Neighbouring runs always differ in bold, so a placeholder spread over them cannot be
        // matched inside one run.
        QStringList runs;  // typed with alternating bold, so each is a run of its own
        QString expected;
        int count;
    } cases[] = {
        {{"Фамилия: ###Family&"}, "Фамилия: Иванов", 1},
        {{"Фамилия: ###Fa", "mi", "ly&."}, "Фамилия: Иванов.", 1},
        {{"###Family&", " и ###Family&"}, "Иванов и Иванов", 2},
        {{"###Family& ###Name&"}, "Иванов ###Name&", 1},
        {{"без меток"}, "без меток", 0},
    };
    for (const Case& c : cases) {
        WordDocument doc;
        doc.newDocument();
        bool bold = false;
        for (const QString& r : c.runs) {
            // Toggling before each run makes the first run bold, the second plain, and so on.
            doc.setBold(bold = !bold);
            doc.typeText(r);
        }
        // replaceAll returns the number of replacements: in the fourth case only ###Family& is
        // counted, ###Name& stays as typed.
        EXPECT_EQ(doc.replaceAll(QStringLiteral("###Family&"), QStringLiteral("Иванов")), c.count) << c.expected.toStdString();
        EXPECT_EQ(doc.bodyText(), c.expected);
    }
}

TEST(WordDocument, OpenedTemplateIsFilledAndTheTemplateStaysAsItWas)
{
    QTemporaryDir dir;
    const QString templ = dir.filePath("templ.docx");
    {
        WordDocument t;
        t.newDocument();
        t.typeText(QStringLiteral("Карта № "));
        t.setBold(true);
        // "###Num" bold and "ber&" plain split ###Number& over two runs of the template.
        t.typeText(QStringLiteral("###Num"));
        t.setBold(false);
        t.typeText(QStringLiteral("ber&\r\nФамилия: ###Family& (###Family&)\r\n"));
        t.seekFooter();
        t.typeText(QStringLiteral("внизу ###Family&"));
        ASSERT_TRUE(t.saveAs(templ));
    }
    // A byte copy of the template, compared after saving the filled document elsewhere.
    const QByteArray before = testsupport::readAll(templ);
    WordDocument doc;
    QString error;
    ASSERT_TRUE(doc.open(templ, &error)) << error.toStdString();
    EXPECT_TRUE(doc.isTemplate());
    EXPECT_EQ(doc.replaceAll(QStringLiteral("###Number&"), QStringLiteral("17")), 1);
    // Three hits: two in the body paragraph and one in the footer; "&" and "<" must come out as
    // literal text.
    EXPECT_EQ(doc.replaceAll(QStringLiteral("###Family&"), QStringLiteral("Смит & <Сын>")), 3);
    // endKey moves to the end of the body, so "дописано" follows the Фамилия paragraph and
    // precedes the footer text in LibreOffice's output.
    doc.endKey();
    doc.typeText(QStringLiteral("дописано"));
    const QString out = dir.filePath("filled.docx");
    ASSERT_TRUE(doc.saveAs(out, &error)) << error.toStdString();
    // Saving under another path leaves the template file unchanged byte for byte.
    EXPECT_EQ(testsupport::readAll(templ), before);

    const QString text = officeText(out);
    QString missing;
    EXPECT_TRUE(inOrder(text, {"Карта № 17", "Фамилия: Смит & <Сын> (Смит & <Сын>)", "дописано", "внизу Смит & <Сын>"},
                        &missing))
        << missing.toStdString() << "\n" << text.toStdString();
    EXPECT_FALSE(text.contains("###"));
}

TEST(WordDocument, OpenAndSaveFailuresSayWhyAndLeaveNoFile)
{
    QTemporaryDir dir;
    WordDocument doc;
    QString error;
    EXPECT_FALSE(doc.open(dir.filePath("missing.docx"), &error));
    EXPECT_FALSE(error.isEmpty());
    QFile junk(dir.filePath("junk.docx"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not a zip");
    junk.close();
    error.clear();
    // A file that is not a zip package fails to open with a message, and the document is left
    // closed.
    EXPECT_FALSE(doc.open(junk.fileName(), &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(doc.isOpen());

    doc.newDocument();
    doc.typeText(QStringLiteral("текст"));
    error.clear();
    // Saving into a folder that does not exist fails with a message and the document stays
    // unsaved.
    EXPECT_FALSE(doc.saveAs(dir.filePath("no/such/folder/out.docx"), &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(doc.saved());
    // A file that is not an image cannot be added as a picture.
    EXPECT_FALSE(doc.addPicture(junk.fileName(), &error));
}
