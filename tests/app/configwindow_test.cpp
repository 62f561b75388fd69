// The settings window: what it shows, what "Сохранить" writes and what "Отмена" leaves.
#include "app/configwindow.h"
#include "backupfixture.h"
#include "core/inifile.h"
#include "core/passwordhash.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

// Reloads the ini from disk, so checks see what was written to the file and not the in-memory
// settings.
core::IniFile writtenIni(const BackupFixture& f)
{
    core::IniFile ini;
    ini.load(f.dir.iniPath());
    return ini;
}

}  // namespace

TEST(SettingsWindow, ShowsTheRecordOnSixTabs)
{
    BackupFixture f;
    // Only a hash is stored; the test checks that the password field still starts empty.
    f.settings.Pass = core::hashPassword(QStringLiteral("секрет"));
    f.settings.LockMinutes = 7;
    f.settings.IsExternalGrView = false;
    f.settings.FileInServer = QStringLiteral("main.zip");
    TfmConfig window(f.context);
    window.show();
    EXPECT_EQ(window.windowTitle(), "Настройка программы");
    QStringList tabs;
    for (int i = 0; i < window.pcConfig->count(); ++i)
        tabs << window.pcConfig->tabText(i);
    // The fifth tab's text ends with a space and is compared exactly.
    EXPECT_EQ(tabs, (QStringList{"Общий", "Каталоги", "Заголовок отчета", "Подпись в отчете", "Архивация ", "Скачать"}));
    // The stored password is never shown: "Показать" shows only what is typed now.
    EXPECT_EQ(window.mePassword->text(), "");
    EXPECT_EQ(window.mePassword->echoMode(), QLineEdit::Password);
    // Switches the echo mode to Normal; the field stays empty because the stored hash is never
    // loaded into it.
    window.sbtnViewPass->click();
    EXPECT_EQ(window.mePassword->echoMode(), QLineEdit::Normal);
    EXPECT_EQ(window.mePassword->text(), "");
    EXPECT_EQ(window.seLockMinutes->value(), 7);
    // The same show toggle for the server database field.
    window.sbtnPass1->click();
    EXPECT_EQ(window.meDatabase->echoMode(), QLineEdit::Normal);
    // The external-viewer field is disabled while IsExternalGrView is false. Ticking the checkbox
    // enables both the field and its chooser button.
    EXPECT_FALSE(window.edGraphView->isEnabled());
    window.cbxIsExternalGrView->click();
    EXPECT_TRUE(window.edGraphView->isEnabled());
    EXPECT_TRUE(window.sbtnGraphView->isEnabled());
    EXPECT_EQ(window.edFolder->text(), f.settings.Dir);
    // The fixture ini's SaveDate=01.02.2025 is read as day.month.year, giving 1 February 2025.
    EXPECT_EQ(window.edSaveDate->date(), QDate(2025, 2, 1));
    EXPECT_EQ(window.edSaveDate->toolTip(), "Дата последней архивации");
    EXPECT_EQ(window.seSaveInterval->maximum(), 365);

    // Choosers: a cancelled dialog leaves the field; a database is kept by its name only.
    const QString before = window.edReportCat->text();
    // No scripted answer is queued, so the dialog acts as cancelled and the field keeps its text.
    window.sbtnReportCat1->click();
    EXPECT_EQ(window.edReportCat->text(), before);
    // Answers are consumed in order: the first by the report-folder chooser, the second by the
    // database chooser.
    f.files.answers << QStringLiteral("/data/Reports") << QStringLiteral("/data/other/Practice.sqlite");
    window.sbtnReportCat1->click();
    window.sbtnDataBase->click();
    // A chosen folder gets '/' appended; a chosen database keeps only its file name.
    EXPECT_EQ(window.edReportCat->text(), "/data/Reports/");
    EXPECT_EQ(window.edDataBase->text(), "Practice.sqlite");
    EXPECT_EQ(f.files.requests.last().caption, "Выбор базы данных");
    // The filter is written as description|pattern pairs joined by '|'.
    EXPECT_EQ(f.files.requests.last().filter, "*.sqlite|*.sqlite|*.*|*.*");
}

TEST(SettingsWindow, SaveWritesEveryKeyAndKeepsTheRestOfTheFile)
{
    BackupFixture f;
    f.settings.Arc2 = QStringLiteral("rar a");
    TfmConfig window(f.context);
    window.show();
    // Every text field paired with its new text. edDocCat "  /d/  " and edArcCatalog " /arc " test
    // trimming; they are expected in the file as "/d/" and "/arc/".
    const std::pair<QLineEdit*, const char*> texts[] = {
        {window.mePassword, "пароль"},       {window.edSender, "врачи, СМИ"},   {window.edCity, "Тверь"},
        {window.edOutpatients, "1,2"},       {window.edTitlePage, "/t/Title.docx"}, {window.edGraphView, "eog"},
        {window.edReportCat, "/r/"},         {window.edDocCat, "  /d/  "},      {window.edDataBase, "b.sqlite"},
        {window.edDBCat, "/db/"},            {window.edGraphTitle, "/p/logo.jpg"}, {window.edTitle1, "T1"},
        {window.edTitle1a, "T1a"},           {window.edTitle2, "T2"},           {window.edTitle2a, "T2a"},
        {window.edTitle3, "T3"},             {window.edTitle3a, "T3a"},         {window.edDocTitle, "Врач"},
        {window.edDocName, "Иванов И. И."},  {window.edFoot1, "F1"},            {window.edFoot1a, "F1a"},
        {window.edFoot1b, "F1b"},            {window.edFoot2, "F2"},            {window.edFoot2a, "F2a"},
        {window.edFoot2b, "F2b"},            {window.edArcCatalog, " /arc "},   {window.edArc1, "zip -j"},
        {window.edFTP, "https://h/db"},      {window.meDatabase, "base.zip"},
    };
    for (const auto& [field, text] : texts)
        field->setText(QString::fromUtf8(text));
    window.cbxPass->setChecked(true);
    window.cbxIsExternalGrView->setChecked(true);
    window.cbxGraphTitle->setChecked(true);
    window.cbxInternalZip->setChecked(false);
    window.cbxSpellCheck->setChecked(false);
    window.seSaveInterval->setValue(365);
    window.seLockMinutes->setValue(5);
    window.edSaveDate->setDate(QDate(2026, 5, 4));
    // OK saves and closes the window; the assertions below confirm no message was shown.
    window.bbtnOK1->click();
    ASSERT_TRUE(f.messages.shown.isEmpty()) << f.messages.texts().join('\n').toStdString();
    EXPECT_FALSE(window.isVisible());

    const core::IniFile ini = writtenIni(f);
    // Expected section, key and value. Arc2 comes from the settings because no field sets it,
    // Defence=1 comes from cbxPass, and Foreign/Key is carried over untouched from the fixture
    // file.
    const std::tuple<const char*, const char*, const char*> keys[] = {
        {"System", "LockMinutes", "5"},        {"System", "Defence", "1"},        {"System", "Senders", "врачи, СМИ"},
        {"System", "City", "Тверь"},           {"System", "Outpatients", "1,2"},  {"System", "GraphView", "eog"},
        {"System", "IsExternalGrView", "1"},   {"System", "DocCatalog", "/d/"},   {"System", "DBCatalog", "/db/"},
        {"System", "DataBase", "b.sqlite"},    {"System", "Server", "https://h/db"}, {"System", "FileInServer", "base.zip"},
        {"System", "SpellCheck", "0"},
        {"Report", "isGraphTitle", "1"},       {"Report", "FileGraphTitle", "/p/logo.jpg"},
        {"Report", "ReportCatalog", "/r/"},    {"Report", "TitlePage", "/t/Title.docx"},
        {"Report", "Title1", "T1"},            {"Report", "Title1a", "T1a"},      {"Report", "Title2", "T2"},
        {"Report", "Title2a", "T2a"},          {"Report", "Title3", "T3"},        {"Report", "Title3a", "T3a"},
        {"Report", "Foot1", "F1"},             {"Report", "Foot1a", "F1a"},       {"Report", "Foot1b", "F1b"},
        {"Report", "Foot2", "F2"},             {"Report", "Foot2a", "F2a"},       {"Report", "Foot2b", "F2b"},
        {"Report", "DoctorName", "Иванов И. И."}, {"Report", "DoctorTitle", "Врач"},
        {"Save", "ArcCatalog", "/arc/"},       {"Save", "Arc1", "zip -j"},        {"Save", "Arc2", "rar a"},
        {"Save", "Interval", "365"},           {"Save", "SaveDate", "04.05.2026"}, {"Save", "InternalZip", "0"},
        {"Foreign", "Key", "value"},
    };
    for (const auto& [section, key, value] : keys)
        EXPECT_EQ(ini.value(section, key), QString::fromUtf8(value)) << section << "/" << key;
    // The comment line at the top of the file is preserved on rewrite.
    EXPECT_TRUE(f.iniText().startsWith("; kept as it is\n"));
    // The password only as its hash: the file holds no trace of the text.
    EXPECT_TRUE(core::passwordMatches(QStringLiteral("пароль"), ini.value("System", "Pass")));
    EXPECT_FALSE(f.iniText().contains("пароль"));
    // The in-memory settings are updated to exactly what the file holds.
    EXPECT_EQ(f.settings.Pass, ini.value("System", "Pass"));
    EXPECT_EQ(f.settings.ArcCatalog, "/arc/");
    EXPECT_EQ(f.settings.SaveInterval, 365);
    EXPECT_EQ(f.settings.SaveDate, QDate(2026, 5, 4));
}

TEST(SettingsWindow, AnEmptyPasswordFieldKeepsTheStoredPassword)
{
    BackupFixture f;
    const QString stored = core::hashPassword(QStringLiteral("секрет"));
    f.settings.Pass = stored;
    TfmConfig window(f.context);
    window.show();
    // OK with the password field left empty must leave the stored hash unchanged, in memory and in
    // the file.
    window.bbtnOK1->click();
    ASSERT_TRUE(f.messages.shown.isEmpty()) << f.messages.texts().join('\n').toStdString();
    EXPECT_EQ(f.settings.Pass, stored);
    EXPECT_EQ(writtenIni(f).value("System", "Pass"), stored);
}

TEST(SettingsWindow, EmptyArchiveFolderCancelAndAFileThatCannotBeWritten)
{
    BackupFixture f;
    {
        TfmConfig window(f.context);
        window.show();
        // A folder of spaces only is written as an empty value. The "missing" default tells an
        // absent key apart from an empty one.
        window.edArcCatalog->setText(QStringLiteral("   "));
        window.bbtnOK1->click();
        EXPECT_EQ(writtenIni(f).value("Save", "ArcCatalog", "missing"), "");
    }
    // A byte snapshot of the file, to prove that Cancel writes nothing.
    const QByteArray before = testsupport::readAll(f.dir.iniPath());
    {
        // "Включить защиту:" changes the record at once, the file only on "Сохранить".
        TfmConfig window(f.context);
        window.show();
        // This checkbox updates the settings at once, so Defence stays set after Cancel, while the
        // typed city is never applied.
        window.cbxPass->click();
        window.edCity->setText(QStringLiteral("не сохранится"));
        window.bbtnCancel->click();
        EXPECT_TRUE(f.settings.Defence);
        EXPECT_NE(f.settings.City, "не сохранится");
        EXPECT_EQ(testsupport::readAll(f.dir.iniPath()), before);
    }
    {
        // A folder where no file can be written (even by root): the message, the window stays,
        // the record keeps what was typed.
        f.settings.Dir = QStringLiteral("/proc/");
        // Files cannot be created under /proc, so writing the settings file fails.
        TfmConfig window(f.context);
        window.show();
        window.edCity->setText(QStringLiteral("Кимры"));
        window.bbtnOK1->click();
        // Exactly one message is shown and the window stays open, yet the settings already hold
        // the typed city: the settings are updated before the file is written.
        ASSERT_EQ(f.messages.shown.size(), 1);
        EXPECT_TRUE(f.messages.shown[0].text.startsWith("Настройки не записаны в файл: "))
            << f.messages.shown[0].text.toStdString();
        EXPECT_TRUE(window.isVisible());
        EXPECT_EQ(f.settings.City, "Кимры");
    }
}

// A folder typed relative, empty or without its final separator means at once what it will
// mean at the next start; the file keeps a relative folder relative.
TEST(SettingsWindow, FoldersAreResolvedAtOnceAsAtStart)
{
    BackupFixture f;
    TfmConfig window(f.context);
    window.show();
    // The text is trimmed and resolved against settings.Dir with '/' appended, so " reports2 "
    // becomes Dir + "reports2/" in memory but "reports2" in the file. An empty archive folder
    // resolves to Dir itself.
    window.edReportCat->setText(QStringLiteral(" reports2 "));
    window.edDocCat->setText(QStringLiteral("/data/docs"));
    window.edArcCatalog->setText(QString());
    window.bbtnOK1->click();
    ASSERT_TRUE(f.messages.shown.isEmpty()) << f.messages.texts().join('\n').toStdString();
    EXPECT_EQ(f.settings.ReportCatalog, f.settings.Dir + "reports2/");
    // An absolute folder gets '/' appended both in memory and in the file.
    EXPECT_EQ(f.settings.DocCatalog, "/data/docs/");
    EXPECT_EQ(f.settings.ArcCatalog, f.settings.Dir);
    EXPECT_EQ(writtenIni(f).value("Report", "ReportCatalog"), "reports2");
    EXPECT_EQ(writtenIni(f).value("System", "DocCatalog"), "/data/docs/");

    // Saved again unchanged, the relative spelling stays.
    TfmConfig again(f.context);
    again.show();
    // The window shows the resolved absolute path, yet saving it unchanged still writes the
    // relative "reports2".
    EXPECT_EQ(again.edReportCat->text(), f.settings.Dir + "reports2/");
    again.bbtnOK1->click();
    EXPECT_EQ(writtenIni(f).value("Report", "ReportCatalog"), "reports2");
    EXPECT_EQ(f.settings.ReportCatalog, f.settings.Dir + "reports2/");
}
