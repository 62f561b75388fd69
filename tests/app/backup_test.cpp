// Backups of the database in use: built-in zip, external archiver, plain copy, their failures,
// and the offer when the program closes.
#include "app/backupwindow.h"
#include "app/mainwindow.h"
#include "app/messagewindow.h"
#include "backupfixture.h"
#include "core/backuprules.h"
#include "core/dates.h"
#include "core/inifile.h"
#include "data/backuparchive.h"
#include "data/dberror.h"
#include "support/sqlfile.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QLockFile>
#include <QProcess>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// Today's date in the printed form the ini file stores as SaveDate.
QString today() { return core::toPrintedDate(QDate::currentDate()); }

// The built-in zip's file name for today.
QString zipName() { return core::backupZipBaseName(QDate::currentDate()) + QStringLiteral(".zip"); }

// Backups report through the fixture's recorded messages; a visible TfmMessage window would mean a
// message was shown outside that path.
bool messageWindowShown()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<TfmMessage*>(w) && w->isVisible())
            return true;
    return false;
}

}  // namespace

// Checks the window against the fixture's settings, and how the mode combo enables the name,
// archiver and command fields: mode 0 is the built-in zip, mode 1 an external archiver, mode 2 a
// plain copy.
TEST(BackupWindow, ShowsTheSettingsAndEnablesFieldsByMode)
{
    BackupFixture f;
    f.settings.Arc1 = QStringLiteral("zip -j");
    TfmSaveDB window(f.context);
    window.show();
    EXPECT_EQ(window.windowTitle(), "Сохранение базы данных");
    // The fixture's settings hold a previous backup date, and it is shown as it is printed.
    EXPECT_EQ(window.lbLastArc->text(), "Предыдущая архивация: 01.02.2025");
    EXPECT_EQ(window.edArcCatalog->text(), f.backupFolder());
    // The name offered is the one written: the built-in zip has no dots in it.
    EXPECT_EQ(window.edFlName->text(), core::backupZipBaseName(QDate::currentDate()));
    EXPECT_EQ(window.lbTarget->text(), "Будет записан файл: " + f.backupFolder() + zipName());
    EXPECT_EQ(window.cbxArcSel->currentIndex(), 0);
    EXPECT_EQ(window.seSaveInterval->value(), 3);
    EXPECT_EQ(window.edFullArc->text(),
              "zip -j " + core::archiverFilePart(f.backupFolder(), core::backupZipBaseName(QDate::currentDate())));

    // Each tuple holds the mode, whether the name field is enabled, whether the archiver fields
    // are enabled, and the file lbTarget announces.
    const std::tuple<int, bool, bool, QString> modes[] = {
        {0, true, false, zipName()},
        {1, true, true, core::backupDisplayName(QDate::currentDate())},  // an archiver keeps the dots
        {2, false, false, "main.sqlite"}};
    for (const auto& [mode, name, archiver, written] : modes) {
        window.cbxArcSel->setCurrentIndex(mode);
        EXPECT_EQ(window.edFlName->isEnabled(), name) << mode;
        EXPECT_EQ(window.edArc->isEnabled(), archiver) << mode;
        EXPECT_EQ(window.edFullArc->isEnabled(), archiver) << mode;
        EXPECT_EQ(window.lbTarget->text(), "Будет записан файл: " + f.backupFolder() + written) << mode;
    }
    // The command line follows the name, the archiver and the folder.
    window.cbxArcSel->setCurrentIndex(1);
    window.edFlName->setText(QStringLiteral(" weekly "));
    // setText does not emit textEdited, so the test emits it to act as the user typing.
    emit window.edFlName->textEdited(QStringLiteral(" weekly "));
    window.edArc->setText(QStringLiteral("7z a"));
    window.edArcCatalog->setText(QStringLiteral("/srv/b/"));
    emit window.edArcCatalog->textEdited(QStringLiteral("/srv/b/"));
    EXPECT_EQ(f.settings.ArcCatalog, "/srv/b/");
    // The typed name is trimmed to "weekly", and both the archive and the database copy it packs
    // are quoted paths in the new folder.
    EXPECT_EQ(window.edFullArc->text(), "7z a \"/srv/b/weekly\" \"/srv/b/main.sqlite\"");
    EXPECT_EQ(window.lbTarget->text(), "Будет записан файл: /srv/b/weekly (архиватор может добавить к имени расширение)");
    window.cbxArcSel->setCurrentIndex(0);
    EXPECT_EQ(window.edFlName->text(), " weekly ");  // what was typed stays

    // The stubbed folder dialog answers without a trailing slash; the window adds one.
    f.files.answers << QStringLiteral("/srv/chosen");
    window.sbtnCatArcClick();
    EXPECT_EQ(f.files.requests.last().caption, "Выбор каталога");
    EXPECT_EQ(window.edArcCatalog->text(), "/srv/chosen/");

    // Before the first backup there is no date to show.
    f.dir.write(QStringLiteral("Nimbrel.ini"), "[Save]\nInterval=3\n");
    core::IniFile ini;
    ini.load(f.dir.iniPath());
    core::readSettings(ini, f.settings);
    TfmSaveDB first(f.context);
    first.show();
    EXPECT_EQ(first.lbLastArc->text(), "Предыдущая архивация: не проводилась");
}

// Backs up a database that lives outside the program folder, while a record edit is still
// unposted, and then again while another transaction is open.
TEST(BackupWindow, ZipHoldsTheDatabaseInUseWithPendingEditsButNoOpenTransaction)
{
    // The database in use lives elsewhere; the program folder's main.sqlite must not be taken.
    BackupFixture f(QStringLiteral("data/practice.sqlite"));
    // A row in the program folder's database; the archive's expected contents show it was not the
    // file taken.
    testsupport::execSql(f.dir.dbPath(), "insert into fmain (number, fam) values (90, 'Не эта база')");
    testsupport::execSql(f.settings.DataBaseFullPath, "insert into fmain (number, fam) values (1, 'Сидоров')");
    f.dm.fdqMain->refresh();
    ASSERT_TRUE(f.dm.fdqMain->locate(QStringLiteral("number"), 1));
    f.dm.fdqMain->edit();
    // The edit is only in the dataset, yet the archive below is expected to contain it.
    f.dm.fdqMain->setFieldValue(QStringLiteral("fam"), QStringLiteral("Сидоров-Правка"));  // typed, not stored yet

    TfmSaveDB window(f.context);
    window.show();
    window.seSaveInterval->setValue(9);
    window.bbtnOK1Click();
    ASSERT_TRUE(f.messages.shown.isEmpty()) << f.messages.texts().join('\n').toStdString();
    EXPECT_FALSE(window.isVisible());
    EXPECT_FALSE(messageWindowShown());
    // Only the zip remains: the working copy and any part file are gone.
    EXPECT_EQ(filesIn(f.backupFolder()), QStringList{zipName()});  // no copy or part file left
    const QString archive = f.backupFolder() + zipName();
    expectSoundZip(archive);
    QTemporaryDir out;
    // Extracting with a separate tool checks that the archive can be read outside the program.
    const QString copy = extractWithPython(archive, QStringLiteral("main.sqlite"), out.path());
    EXPECT_EQ(shellIntegrity(copy), "ok");
    EXPECT_EQ(testsupport::scalarSql(copy, "select group_concat(fam) from fmain").toString(), "Сидоров-Правка");
    // Date and interval written, the rest of the file kept; the record keeps the start's date.
    EXPECT_EQ(f.iniText(), "; kept as it is\n[System]\nDataBase=main.sqlite\n[Save]\nArcCatalog=\nInterval=9\nSaveDate=" +
                               today() + "\nInternalZip=1\n[Foreign]\nKey=value\n");
    EXPECT_EQ(f.settings.SaveDate, QDate(2025, 2, 1));
    EXPECT_EQ(f.settings.SaveInterval, 9);

    // A change another window has not committed yet stays out of the snapshot.
    data::Connection& connection = f.dm.myFDConnection1;
    connection.startTransaction();
    connection.exec(QStringLiteral("insert into fmain (number, fam) values (2, 'Незавершённый')"));
    // A second folder, because the archive name is the same all day.
    f.settings.ArcCatalog = f.dir.file(QStringLiteral("second")) + QLatin1Char('/');
    TfmSaveDB again(f.context);
    again.show();
    again.bbtnOK1Click();
    // The rollback comes after the backup; the second archive still holds only the first record.
    connection.rollback();
    ASSERT_TRUE(f.messages.shown.isEmpty()) << f.messages.texts().join('\n').toStdString();
    const QString second = extractWithPython(f.settings.ArcCatalog + zipName(), QStringLiteral("main.sqlite"),
                                             out.path() + QStringLiteral("/2"));
    EXPECT_EQ(testsupport::scalarSql(second, "select group_concat(fam) from fmain").toString(), "Сидоров-Правка");
}

// Backs up through an external zip command, then makes three plain copies that each ask before
// replacing the previous one.
TEST(BackupWindow, ExternalArchiverAndPlainCopy)
{
    BackupFixture f;
    testsupport::execSql(f.dir.dbPath(), "insert into fmain (number, fam) values (1, 'Сидоров')");
    TfmSaveDB window(f.context);
    window.show();
    window.cbxArcSel->setCurrentIndex(1);
    window.edArc->setText(QStringLiteral("zip -j -q"));
    window.bbtnOK1Click();
    ASSERT_TRUE(f.messages.shown.isEmpty()) << f.messages.texts().join('\n').toStdString();
    // zip keeps the name as given (it has an "extension" already); the copy it packed is gone.
    const QString archive = core::backupDisplayName(QDate::currentDate());
    EXPECT_EQ(filesIn(f.backupFolder()), QStringList{archive});
    expectSoundZip(f.backupFolder() + archive);
    EXPECT_TRUE(f.iniText().contains("SaveDate=" + today()));

    // A plain copy stays as main.sqlite; the next one replaces it once the physician agrees.
    const QString copyPath = f.backupFolder() + "main.sqlite";
    // Each tuple holds the surname written, the answer to the replace question, and the surname
    // expected in the copy. The first run has no copy yet and no question. The second declines, so
    // "Первый" stays. The third agrees and writes "Третий".
    const std::tuple<const char*, bool, const char*> copies[] = {
        {"Первый", true, "Первый"}, {"Второй", false, "Первый"}, {"Третий", true, "Третий"}};
    for (const auto& [name, agree, kept] : copies) {
        testsupport::execSql(f.dir.dbPath(), QStringLiteral("update fmain set fam = '%1'").arg(QString::fromUtf8(name)));
        f.messages.clear();
        f.messages.answers = {agree};
        TfmSaveDB copy(f.context);
        copy.show();
        copy.cbxArcSel->setCurrentIndex(2);
        const bool existed = QFileInfo::exists(copyPath);
        copy.bbtnOK1Click();
        if (existed) {
            ASSERT_EQ(f.messages.texts(), QStringList{"Файл " + copyPath + " уже существует. Заменить его новой копией?"});
        } else {
            ASSERT_TRUE(f.messages.shown.isEmpty()) << f.messages.texts().join('\n').toStdString();
        }
        // Declining leaves the window open; a finished copy closes it.
        EXPECT_EQ(copy.isVisible(), !agree) << name;
        EXPECT_EQ(shellIntegrity(copyPath), "ok");
        EXPECT_EQ(testsupport::scalarSql(copyPath, "select fam from fmain").toString(), QString::fromUtf8(kept));
    }
    // The plain copy sits beside the archive made first.
    EXPECT_EQ(filesIn(f.backupFolder()), (QStringList{archive, "main.sqlite"}));
}

// With the backup folder the same as the database's own, every mode must leave the working
// database file in place and still writable.
TEST(BackupWindow, IntoTheDatabasesOwnFolderLeavesTheDatabaseInUseAlone)
{
    struct Case {
        int mode;
        QString archiver;
        QString written;   // what appears beside the database
        QString told;      // the message after the backup, if any
    };
    const QString day = core::backupZipBaseName(QDate::currentDate());
    // A plain copy cannot take the database's own name there. It is written under the day's name
    // with .sqlite, and a message says why.
    const Case cases[] = {
        {0, {}, zipName(), {}},
        {1, "zip -j -q", core::backupDisplayName(QDate::currentDate()), {}},
        {2, {}, day + ".sqlite", "под именем main.sqlite в этом каталоге лежит рабочая база данных"},
    };
    for (const Case& c : cases) {
        BackupFixture f;
        // An empty ArcCatalog resolves to the program folder, where the database is; spelt
        // with "./" here so that only the resolved paths can tell.
        f.settings.ArcCatalog = f.dir.path() + QStringLiteral("/./");
        testsupport::execSql(f.dir.dbPath(), "insert into fmain (number, fam) values (1, 'До архивации')");
        const QStringList before = filesIn(f.dir.path());
        // The inode taken before the backup proves afterwards that the database file was not
        // replaced by another file.
        struct stat original {};
        ASSERT_EQ(::stat(QFile::encodeName(f.dir.dbPath()).constData(), &original), 0);

        TfmSaveDB window(f.context);
        window.show();
        window.cbxArcSel->setCurrentIndex(c.mode);
        window.edArc->setText(c.archiver);
        EXPECT_TRUE(window.lbTarget->text().startsWith("Будет записан файл: " + f.dir.file(c.written)))
            << window.lbTarget->text().toStdString();
        // When the variable names a folder, a screenshot of each mode is saved there.
        if (const QString shots = qEnvironmentVariable("QUORVALE_SCREENSHOTS"); !shots.isEmpty())
            window.grab().save(shots + QStringLiteral("/backup-mode%1.png").arg(c.mode));
        window.bbtnOK1Click();
        if (c.told.isEmpty())
            ASSERT_TRUE(f.messages.shown.isEmpty()) << f.messages.texts().join('\n').toStdString();
        else
            ASSERT_TRUE(f.messages.texts().value(0).contains(c.told)) << f.messages.texts().join('\n').toStdString();

        // The same file, in place, with its journal state untouched, and still taking stores.
        struct stat after {};
        ASSERT_EQ(::stat(QFile::encodeName(f.dir.dbPath()).constData(), &after), 0) << c.mode;
        EXPECT_EQ(after.st_ino, original.st_ino) << c.mode;
        QStringList expected = before;
        expected << c.written;
        expected.sort();
        EXPECT_EQ(filesIn(f.dir.path()), expected) << c.mode;  // no copy, no part file left
        // No backup.part working folder is left beside the database.
        EXPECT_EQ(QDir(f.dir.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot).filter("backup.part"), QStringList())
            << c.mode;
        // A store after the backup shows the program's connection still writes to the same file.
        f.dm.myFDConnection1.exec(QStringLiteral("insert into fmain (number, fam) values (2, 'После архивации')"));
        EXPECT_EQ(testsupport::scalarSql(f.dir.dbPath(), "select group_concat(fam, ',') from fmain order by number")
                      .toString(),
                  "До архивации,После архивации")
            << c.mode;

        // The backup holds the database as it was.
        QTemporaryDir out;
        const QString backup = f.dir.file(c.written);
        // A plain copy is itself the database file, so only the archives need extracting.
        const QString copy = c.mode == 2 ? backup : extractWithPython(backup, QStringLiteral("main.sqlite"), out.path());
        EXPECT_EQ(shellIntegrity(copy), "ok") << c.mode;
        EXPECT_EQ(testsupport::scalarSql(copy, "select group_concat(fam) from fmain").toString(), "До архивации") << c.mode;
    }
}

// Each failure must show exactly one message containing its reason, keep the window open and leave
// the ini file byte for byte as before.
TEST(BackupWindow, FailuresSayWhyKeepTheWindowAndNeverRecordTheDate)
{
    struct Case {
        const char* what;
        int mode;
        QString archiver;
        bool folderIsAFile;
        QString message;  // part of what the physician reads
    };
    // The cases: a folder path running through a file, an archiver that cannot be found, one that
    // exits with code 3 and an error text shown in the message, one that writes part of an archive
    // and then fails, and one that exits cleanly without writing anything.
    const Case cases[] = {
        {"folder cannot be made", 0, {}, true, "Архивация не выполнена.\nНе удалось создать каталог архива"},
        {"archiver missing", 1, "no-such-archiver -a", false, "Архиватор no-such-archiver не найден. Уточните настройки."},
        {"archiver fails", 1, "sh -c \"echo диск полон >&2; exit 3\"", false,
         "sh завершился с ошибкой (код 3).\nдиск полон"},
        // $0 is the archive, $1 the copy: half an archive is written before the failure.
        {"archiver leaves half an archive", 1, "sh -c \"head -c 5000 $1 > $0; exit 2\"", false,
         "sh завершился с ошибкой (код 2)."},
        {"archiver writes nothing", 1, "true", false, "Архиватор завершился без ошибки, но не записал архив"},
    };
    for (const Case& c : cases) {
        BackupFixture f;
        // The ini bytes before the attempt, to show that neither the date nor any setting was
        // written.
        const QByteArray before = testsupport::readAll(f.dir.iniPath());
        if (c.folderIsAFile) {
            f.dir.write(QStringLiteral("blocked"), "a file, not a folder");
            // "blocked" is a file, so no folder can be made below it.
            f.settings.ArcCatalog = f.dir.file(QStringLiteral("blocked/backup/"));
        }
        TfmSaveDB window(f.context);
        window.show();
        window.cbxArcSel->setCurrentIndex(c.mode);
        window.edArc->setText(c.archiver);
        window.bbtnOK1Click();
        ASSERT_EQ(f.messages.shown.size(), 1) << c.what;
        EXPECT_TRUE(f.messages.shown[0].text.contains(c.message)) << c.what << ": " << f.messages.shown[0].text.toStdString();
        EXPECT_TRUE(window.isVisible()) << c.what;  // for another try
        EXPECT_FALSE(messageWindowShown()) << c.what;
        EXPECT_EQ(testsupport::readAll(f.dir.iniPath()), before) << c.what;
        // Only where the default backup folder was used is it checked for leftovers.
        if (!c.folderIsAFile) {
            // Neither a partial archive nor the database copy made for the archiver remains.
            EXPECT_EQ(filesIn(f.backupFolder()), QStringList()) << c.what;  // the copy went too
            EXPECT_EQ(QDir(f.backupFolder()).entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList()) << c.what;
        }
    }
}

// Prepares leftovers in the backup folder and expects the backup to clear the stale ones while
// keeping a folder whose lock is still held and files that do not match its names.
TEST(BackupWindow, RemovesWhatKilledBackupsLeftButNotABackupAtWork)
{
    BackupFixture f;
    const QDir folder(f.backupFolder());
    ASSERT_TRUE(folder.mkpath(QStringLiteral(".")));
    // A lock as this program writes it, naming a process that has ended.
    QProcess ended;
    ended.start(QStringLiteral("true"));
    ASSERT_TRUE(ended.waitForStarted());
    const qint64 deadPid = ended.processId();
    ended.waitForFinished();
    QTemporaryDir scratch;
    {
        // A real lock file is written first so the stale one has the same layout. Its first line,
        // the process id, is then replaced with the ended process's id.
        QLockFile model(scratch.filePath(QStringLiteral("lock")));
        ASSERT_TRUE(model.tryLock(0));
        QByteArray lock = testsupport::readAll(scratch.filePath(QStringLiteral("lock")));
        lock.replace(0, lock.indexOf('\n'), QByteArray::number(deadPid));
        f.dir.write(QStringLiteral("backup/backup.part.Killed/lock"), lock);
    }
    f.dir.write(QStringLiteral("backup/backup.part.Killed/main.sqlite"), QByteArray(100000, 'x'));
    // An empty lock file, with no process named in it.
    f.dir.write(QStringLiteral("backup/backup.part.Empty1/lock"), {});  // killed while writing its lock
    ASSERT_TRUE(folder.mkpath(QStringLiteral("backup.part.Alive1")));
    // This lock stays held by the test itself, so its folder counts as a backup at work.
    QLockFile alive(folder.filePath(QStringLiteral("backup.part.Alive1/lock")));
    ASSERT_TRUE(alive.tryLock(0));
    // What older versions left beside the archive, and files that are not ours.
    for (const char* name : {"main.sqlite.Ab12Cd.part", "BD01122026.zip.Xy34Zw.part", "BD01122026.zip.Xy34Zw.part.Qq11Ww",
                             "notes.part", "main.sqlite.part"})
        f.dir.write(QStringLiteral("backup/") + QString::fromLatin1(name), "data");

    TfmSaveDB window(f.context);
    window.show();
    window.bbtnOK1Click();
    ASSERT_TRUE(f.messages.shown.isEmpty()) << f.messages.texts().join('\n').toStdString();
    // The three names with a random segment after the file name go; main.sqlite.part and
    // notes.part, which have none, stay.
    EXPECT_EQ(filesIn(f.backupFolder()), (QStringList{zipName(), "main.sqlite.part", "notes.part"}));
    // The Killed and Empty1 folders are removed, and only Alive1 remains.
    EXPECT_EQ(folder.entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList{"backup.part.Alive1"});
}

TEST(BackupArchive, VerificationCatchesADamagedArchive)
{
    QTemporaryDir dir;
    QByteArray content;
    // Varied text, so the compressed data is not trivial.
    for (int i = 0; i < 20000; ++i)
        content += QByteArray::number(i * 7919 % 10007) + ' ';
    const QString file = dir.filePath("data.bin");
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(content);
    out.close();
    const QString archive = dir.filePath("a.zip");
    data::packFile(file, "main.sqlite", archive, 6);
    const quint32 crc = data::fileCrc32(file);
    EXPECT_NO_THROW(data::verifyArchive(archive, "main.sqlite", content.size(), crc));
    // A CRC off by one bit and a size off by one must each be rejected with DbError.
    EXPECT_THROW(data::verifyArchive(archive, "main.sqlite", content.size(), crc ^ 1), data::DbError);
    EXPECT_THROW(data::verifyArchive(archive, "main.sqlite", content.size() + 1, crc), data::DbError);

    QFile damage(archive);
    ASSERT_TRUE(damage.open(QIODevice::ReadWrite));
    QByteArray bytes = damage.readAll();
    bytes[bytes.size() / 3] = char(bytes[bytes.size() / 3] ^ 0x5A);  // inside the compressed data
    // Writing back from offset 0 keeps the file's length, so only the one flipped byte differs.
    damage.seek(0);
    damage.write(bytes);
    damage.close();
    EXPECT_THROW(data::verifyArchive(archive, "main.sqlite", content.size(), crc), data::DbError);
}

// Closing the main window offers the backup only once the interval has run out since SaveDate.
TEST(ClosingTheProgram, OffersTheBackupOnlyWhenItsIntervalHasRunOut)
{
    // With an interval of 3, a last backup three days ago is due and one two days ago is not.
    for (const bool due : {true, false}) {
        BackupFixture f;
        f.dir.write(QStringLiteral("Nimbrel.ini"),
                    "[System]\nDataBase=main.sqlite\n[Save]\nArcCatalog=" + f.backupFolder().toUtf8() +
                        "\nInterval=3\nInternalZip=1\nSaveDate=" +
                        core::toPrintedDate(QDate::currentDate().addDays(due ? -3 : -2)).toUtf8() + "\n");
        // The fixture's connections are closed and its settings dropped, so the main window reads
        // the ini itself.
        f.dm.closeAll();
        f.context.settings = nullptr;
        TfmMain window(f.context, f.dir.path());
        window.show();
        bool offered = false;
        // When the backup is offered, this timer fires inside the modal window's event loop during
        // close() and clicks OK.
        QTimer::singleShot(0, [&] {
            if (auto* backup = qobject_cast<TfmSaveDB*>(QApplication::activeModalWidget())) {
                offered = true;
                backup->bbtnOK1->click();
            }
        });
        EXPECT_TRUE(window.close());
        QApplication::processEvents();  // a backup not offered leaves the timer to find no window
        EXPECT_EQ(offered, due);
        // The archive exists exactly when the backup was offered and accepted.
        EXPECT_EQ(QFileInfo::exists(f.backupFolder() + zipName()), due);
        if (due)
            expectSoundZip(f.backupFolder() + zipName());
    }
}
