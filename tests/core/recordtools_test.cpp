/*
 * Tests pure helpers for patient search, document naming, Windows-1251 text export and folder
 * creation. Each test compares exact outputs for fixed inputs. The export checks write into a
 * temporary folder through writeWindows1251Lines and read the raw bytes back. The free-name checks
 * pass a lambda over a fixed list as the "taken" test, so freeNumberedName and nextFreeName run
 * without touching the disk.
 */
#include "core/documentnames.h"
#include "core/patientsearch.h"
#include "core/safefile.h"
#include "core/textexport.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using core::SearchStart;

// The field index picks the rule. Field 0 is trimmed, its first letter upper-cased and the rest
// lower-cased, whichever way the search started: "  пЕТРОВ " gives "Петров". Fields 1 to 3 pass
// the text unchanged, spaces included. Field 4 is capitalised only when started by Enter and left
// as typed from the button.
TEST(PatientSearch, TextIsPreparedPerField)
{
    struct Case {
        int field;
        QString typed;
        SearchStart start;
        QString expected;
    };
    const Case cases[] = {
        {0, QStringLiteral("  пЕТРОВ "), SearchStart::Button, QStringLiteral("Петров")},
        {0, QStringLiteral("ёлкин"), SearchStart::EnterKey, QStringLiteral("Ёлкин")},
        {0, QString(), SearchStart::Button, QString()},
        {1, QStringLiteral(" лнпг "), SearchStart::EnterKey, QStringLiteral(" лнпг ")},
        {2, QStringLiteral("i10"), SearchStart::Button, QStringLiteral("i10")},
        {3, QStringLiteral(" 5"), SearchStart::EnterKey, QStringLiteral(" 5")},
        {4, QStringLiteral(" нижний НОВГОРОД"), SearchStart::EnterKey, QStringLiteral("Нижний новгород")},
        {4, QStringLiteral(" нижний НОВГОРОД"), SearchStart::Button, QStringLiteral(" нижний НОВГОРОД")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(core::preparedSearchText(c.field, c.typed, c.start), c.expected) << c.typed.toStdString();
    // Field 4's database column is "city", matching the city-style capitalisation above.
    EXPECT_EQ(QString::fromLatin1(core::searchField(4).column), QStringLiteral("city"));
}

TEST(DocumentNames, GeneratedNameKindsAndBareNames)
{
    // The name joins surname, date, kind and number with single spaces, then appends the
    // extension, which already carries its dot.
    EXPECT_EQ(core::generatedDocumentName(QStringLiteral("Петров"), QStringLiteral("2024-05-20"), QStringLiteral("ecg"), 3,
                                          QStringLiteral(".jpg")),
              QStringLiteral("Петров 2024-05-20 ecg 3.jpg"));
    // Picture and document recognition ignores the case of the extension.
    for (const char* name : {"scan.jpg", "SCAN.JPG", "a.jpeg", "x.Png", "y.bmp"})
        EXPECT_TRUE(core::isPictureFile(QString::fromLatin1(name))) << name;
    for (const char* name : {"r.pdf", "R.DOCX", "a.doc", "t.txt"})
        EXPECT_TRUE(core::isDocumentFile(QString::fromLatin1(name))) << name;
    // None of these match: an unknown extension, a bare "jpg" with no dot, empty text, a dot only
    // in a folder part, or a further extension after a known one.
    for (const char* name : {"a.gif", "jpg", "", "dir.jpg/file", "a.pdf.zip"}) {
        EXPECT_FALSE(core::isPictureFile(QString::fromLatin1(name))) << name;
        EXPECT_FALSE(core::isDocumentFile(QString::fromLatin1(name))) << name;
    }
    // Only the last path component is looked at, so a dot in the folder part "a.b" gives no
    // extension.
    EXPECT_EQ(core::extensionWithDot(QStringLiteral("a.b/c")), QString());
    // Dots inside or at the front of a name are accepted. Empty text, "." and "..", and any name
    // holding "/" or "\" are rejected.
    for (const char* name : {"scan.jpg", "a..b.jpg", "...jpg", ".hidden"})
        EXPECT_TRUE(core::isBareFileName(QString::fromLatin1(name))) << name;
    for (const char* name : {"", ".", "..", "../x.jpg", "a/b.jpg", "a\\b.jpg", "/etc/passwd"})
        EXPECT_FALSE(core::isBareFileName(QString::fromLatin1(name))) << name;
}

TEST(TextExport, Windows1251WithQuestionMarksAndCrLf)
{
    EXPECT_EQ(core::toWindows1251(QStringLiteral("Ёж abc №")), QByteArray("\xA8\xE6 abc \xB9"));
    // A CJK sign and a character outside the basic plane (a surrogate pair) are one "?" each.
    EXPECT_EQ(core::toWindows1251(QStringLiteral("a中b😀c")), QByteArray("a?b?c"));
    EXPECT_EQ(core::toWindows1251(QString()), QByteArray());

    // The header line joins the full name, the age and the date rewritten as day.month.year. It is
    // followed by a "Ds: " diagnosis line and an empty line that separates one patient from the
    // next.
    EXPECT_EQ(core::patientExportLines(QStringLiteral("Петров"), QStringLiteral("Иван"), QStringLiteral("Ильич"),
                                       QStringLiteral("65"), QStringLiteral("2024-03-01"), QStringLiteral("ИБС")),
              (QStringList{QStringLiteral("Петров Иван Ильич, 65, 01.03.2024"), QStringLiteral("Ds: ИБС"), QString()}));

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("sql.txt"));
    QString error;
    // Each line ends in CR LF, the empty last one included, so two lines give the encoded letter
    // followed by two CR LF pairs.
    ASSERT_TRUE(core::writeWindows1251Lines(path, {QStringLiteral("я"), QString()}, &error)) << error.toStdString();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("\xFF\r\n\r\n"));

    // A folder that does not exist: refused with the reason in Russian, nothing half-written.
    EXPECT_FALSE(core::writeWindows1251Lines(dir.filePath(QStringLiteral("нет/sql.txt")), {QStringLiteral("x")}, &error));
    EXPECT_TRUE(error.startsWith(QStringLiteral("папка не найдена"))) << error.toStdString();
    // The missing folder is not created by the write, unlike ensureFolder below.
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("нет"))));

    // A missing folder is made on request; one that cannot be (a file stands in its way) says why.
    EXPECT_TRUE(core::ensureFolder(dir.filePath(QStringLiteral("a/b"))));
    EXPECT_TRUE(QFileInfo(dir.filePath(QStringLiteral("a/b"))).isDir());
    // A folder below an existing file cannot be made. The error names the full requested path and
    // the reason.
    EXPECT_FALSE(core::ensureFolder(path + QStringLiteral("/b"), &error));
    EXPECT_TRUE(error.startsWith(QStringLiteral("не удалось создать папку ") + path
                                 + QStringLiteral("/b: на пути к папке стоит файл")))
        << error.toStdString();
}

// Proposed names pass over taken ones, so a proposal never points at an existing file.
TEST(DocumentNames, FreeNamesPassOverTakenOnes)
{
    const QStringList taken{QStringLiteral("sql.txt"), QStringLiteral("sql (2).txt"), QStringLiteral("diary1.doc"),
                            QStringLiteral("diary2.doc"), QStringLiteral("README")};
    const auto isTaken = [&](const QString& name) { return taken.contains(name); };
    // A free name is returned as is. A taken one gets " (n)" before its extension, starting at 2
    // and passing over taken numbers: "sql.txt" and "sql (2).txt" are taken, so the answer is "sql
    // (3).txt". A name with no extension gets the suffix at the end.
    const std::pair<const char*, const char*> cases[] = {
        {"sql.txt", "sql (3).txt"}, {"new.txt", "new.txt"}, {"README", "README (2)"}, {"a.b.pdf", "a.b.pdf"}};
    for (const auto& [name, expected] : cases)
        EXPECT_EQ(core::freeNumberedName(QString::fromUtf8(name), isTaken), QString::fromUtf8(expected)) << name;

    int counter = 0;
    const auto diary = [](int n) { return QStringLiteral("diary%1.doc").arg(n); };
    // The counter is raised before each try and keeps the number that was returned. From 0 it
    // tries diary1 and diary2, both taken, then returns diary3 with the counter at 3. Had 0 been
    // tried first, the free diary0 would have come back.
    EXPECT_EQ(core::nextFreeName(counter, diary, isTaken), QStringLiteral("diary3.doc"));
    EXPECT_EQ(counter, 3);
    EXPECT_EQ(core::nextFreeName(counter, diary, isTaken), QStringLiteral("diary4.doc"));
    // With a null predicate nothing counts as taken, so the counter just moves on by one.
    EXPECT_EQ(core::nextFreeName(counter, diary, nullptr), QStringLiteral("diary5.doc"));
}
