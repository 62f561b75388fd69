// "Сохранить в файл" of the text view: a document every word processor opens.
#include "core/safefile.h"
#include "officetext.h"
#include "record/textview.h"
#include "reportsfixture.h"
#include "support/tempappdir.h"

#include <QFile>
#include <QPlainTextEdit>
#include <QToolButton>

using namespace reportstest;
using recordtest::child;

// Every export takes the next free number, also from a new showing: no export replaces another.
TEST_F(ReportsTest, DiaryTextExportTakesAFreeNameAndOpensInAWordProcessor)
{
    const qint64 patient = addPatient(QStringLiteral("Крылов"));
    addRecord(patient, QStringLiteral("2024-05-17"), QStringLiteral("АД 150/90,\r\nпульс 78. {скобки} \\ конец"));
    openData(patient);
    TfmShow window(context);
    window.show();
    child<QToolButton>(window, "tbtnSaveToWord")->click();
    child<QPlainTextEdit>(window, "DBMemo1")->clear();
    child<QToolButton>(window, "tbtnSaveToWord")->click();
    EXPECT_EQ(reportFiles(), (QStringList{"diary1.doc", "diary2.doc"}));
    EXPECT_EQ(word.shown, (QStringList{reportsDir() + "diary1.doc", reportsDir() + "diary2.doc"}));
    EXPECT_EQ(messageTexts(), QString());

    // The patient and the record's day head the text; the page is A4.
    const QString date = QLocale().toString(QDate::currentDate(), QLocale::ShortFormat);
    QString missing;
    const QString first = officeText(reportsDir() + "diary1.doc");
    EXPECT_TRUE(inOrder(first, {"дневник", "Крылов Анна Петровна, 17.05.2024", "АД 150/90,", "пульс 78. {скобки} \\ конец",
                                date},
                        &missing))
        << missing.toStdString() << "\n" << first.toStdString() << "\n"
        << testsupport::readAll(reportsDir() + "diary1.doc").toStdString();
    const QString empty = officeText(reportsDir() + "diary2.doc");
    EXPECT_TRUE(inOrder(empty, {"дневник", "Крылов Анна Петровна, 17.05.2024", date}, &missing)) << empty.toStdString();
    EXPECT_TRUE(testsupport::readAll(reportsDir() + "diary1.doc").contains("\\paperw11906\\paperh16838"));

    // A new showing goes on past the files there.
    const QByteArray firstBytes = testsupport::readAll(reportsDir() + "diary1.doc");
    window.close();
    window.show();
    child<QToolButton>(window, "tbtnSaveToWord")->click();
    EXPECT_EQ(word.shown.value(2), reportsDir() + "diary3.doc");
    EXPECT_EQ(reportFiles().size(), 3);
    EXPECT_EQ(testsupport::readAll(reportsDir() + "diary1.doc"), firstBytes);
    window.close();
}

// Without a word processor the message says where the file is; a missing reports folder is
// made; a folder that cannot be made is named with the reason.
TEST_F(ReportsTest, DiaryTextExportMakesTheFolderOrSaysWhy)
{
    const qint64 patient = addPatient(QStringLiteral("Крылов"));
    addRecord(patient, QStringLiteral("2024-05-17"), QStringLiteral("текст"));
    openData(patient);
    word.registered = false;
    TfmShow window(context);
    window.show();
    child<QToolButton>(window, "tbtnSaveToWord")->click();
    EXPECT_TRUE(messageTexts().contains(reportsDir() + "diary1.doc")) << messageTexts().toStdString();

    settings.ReportCatalog = dir.filePath("missing/reports") + u'/';
    messages.clear();
    child<QToolButton>(window, "tbtnSaveToWord")->click();
    EXPECT_TRUE(QFile::exists(settings.ReportCatalog + "diary2.doc")) << messageTexts().toStdString();

    ASSERT_TRUE(core::writeFileAtomically(dir.filePath("plain"), "a file, not a folder"));
    settings.ReportCatalog = dir.filePath("plain/reports") + u'/';
    messages.clear();
    child<QToolButton>(window, "tbtnSaveToWord")->click();
    EXPECT_TRUE(messageTexts().startsWith("Ошибка сохранения файла " + settings.ReportCatalog + "diary3.doc: "
                                          "не удалось создать папку "))
        << messageTexts().toStdString();
    window.close();
}
