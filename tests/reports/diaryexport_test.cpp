// "Сохранить в файл" of the text view: a document every word processor opens.
#include "officetext.h"
#include "record/textview.h"
#include "reportsfixture.h"

#include <QPlainTextEdit>
#include <QToolButton>

using namespace reportstest;
using recordtest::child;

TEST_F(ReportsTest, DiaryTextExportIsNumberedPerShowingAndOpensInAWordProcessor)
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
    window.close();
    window.show();  // a new showing numbers from 1 again and replaces diary1.doc
    child<QToolButton>(window, "tbtnSaveToWord")->click();
    EXPECT_EQ(word.shown.size(), 3);
    EXPECT_EQ(messageTexts(), QString());
    window.close();

    const QString date = QLocale().toString(QDate::currentDate(), QLocale::ShortFormat);
    QString missing;
    const QString first = officeText(reportsDir() + "diary1.doc");
    EXPECT_TRUE(inOrder(first, {"дневник", "АД 150/90,", "пульс 78. {скобки} \\ конец", date}, &missing))
        << missing.toStdString() << "\n" << first.toStdString();
    const QString empty = officeText(reportsDir() + "diary2.doc");
    EXPECT_TRUE(inOrder(empty, {"дневник", date}, &missing)) << empty.toStdString();
}

TEST_F(ReportsTest, DiaryTextExportWithoutAWordProcessorSaysWhereTheFileIs)
{
    const qint64 patient = addPatient(QStringLiteral("Крылов"));
    addRecord(patient, QStringLiteral("2024-05-17"), QStringLiteral("текст"));
    openData(patient);
    word.registered = false;
    TfmShow window(context);
    window.show();
    child<QToolButton>(window, "tbtnSaveToWord")->click();
    EXPECT_TRUE(messageTexts().contains(reportsDir() + "diary1.doc")) << messageTexts().toStdString();
    settings.ReportCatalog = dir.filePath("missing") + u'/';
    messages.clear();
    child<QToolButton>(window, "tbtnSaveToWord")->click();
    EXPECT_TRUE(messageTexts().startsWith("Ошибка сохранения файла " + settings.ReportCatalog + "diary2.doc"));
    window.close();
}
