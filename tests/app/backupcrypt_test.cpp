// Encrypted backups: the built-in zip with AES-256, read back by 7-Zip only with the password.
#include "app/backuppasswordwindow.h"
#include "app/backupwindow.h"
#include "backupfixture.h"
#include "core/backuprules.h"
#include "support/sqlfile.h"

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Builds the path where the built-in zip is expected: the backup folder, which already ends with
// '/', then core::backupZipBaseName for today's date, then ".zip". The test must compute it on the
// same day the backup was made.
QString zipPath(const BackupFixture& f)
{
    return f.backupFolder() + core::backupZipBaseName(QDate::currentDate()) + QStringLiteral(".zip");
}

}  // namespace

TEST(EncryptedBackup, SevenZipOpensItOnlyWithThePassword)
{
    BackupFixture f;
    // A known row gives the extracted copy something to prove at the end: the surname is read back
    // from the decrypted file.
    testsupport::execSql(f.settings.DataBaseFullPath, "insert into fmain (number, fam) values (1, 'Сидорова')");
    f.settings.EncryptBackup = true;
    int asked = 0;
    // Replaces the password prompt; the counter checks that one backup run asks exactly once.
    f.context.askBackupPassword = [&asked](QWidget*) {
        ++asked;
        return QStringLiteral("Тайна 7!");
    };
    TfmSaveDB window(f.context);
    window.show();
    // Starts the backup the way the OK button does.
    window.bbtnOK1Click();
    ASSERT_TRUE(f.messages.shown.isEmpty()) << f.messages.texts().join('\n').toStdString();
    EXPECT_EQ(asked, 1);
    const QString archive = zipPath(f);
    ASSERT_TRUE(QFileInfo::exists(archive));
    // A plain SQLite file starts with the header "SQLite format 3". If those bytes appear anywhere
    // in the archive, the database was stored unencrypted.
    EXPECT_FALSE(testsupport::readAll(archive).contains("SQLite format 3")) << "the database lies open in the archive";

    QTemporaryDir out;
    // 7zz reads the archive independently. A wrong password must give a nonzero exit code. runTool
    // leaves the code at -1 when the tool does not finish normally, so a missing 7zz also passes
    // here, but the run with the right password would then fail.
    const ToolRun wrong = runTool(QStringLiteral("7zz"), {QStringLiteral("x"), QStringLiteral("-pwrong"),
                                                         QStringLiteral("-o") + out.path(), archive});
    EXPECT_NE(wrong.code, 0) << wrong.output.toStdString();
    // Clears anything the failed extraction left, so the next extraction starts in an empty
    // folder.
    QDir(out.path()).removeRecursively();
    const ToolRun right = runTool(QStringLiteral("7zz"), {QStringLiteral("x"), QStringLiteral("-pТайна 7!"),
                                                         QStringLiteral("-o") + out.path(), archive});
    ASSERT_EQ(right.code, 0) << right.output.toStdString();
    const QString copy = QDir(out.path()).filePath(QStringLiteral("main.sqlite"));
    // The decrypted file must pass the sqlite3 shell's integrity_check, not just exist.
    EXPECT_EQ(shellIntegrity(copy), "ok");
    EXPECT_EQ(testsupport::scalarSql(copy, "select fam from fmain where number = 1").toString(), "Сидорова");
}

TEST(EncryptedBackup, NoPasswordOrAnotherArchiverMakesNoUnencryptedCopy)
{
    BackupFixture f;
    f.settings.EncryptBackup = true;
    // An empty string is how the prompt reports a cancelled password.
    f.context.askBackupPassword = [](QWidget*) { return QString(); };  // the physician gave up
    {
        TfmSaveDB window(f.context);
        window.show();
        window.bbtnOK1Click();
        // With no password the backup is not made and the window stays open, with no message.
        EXPECT_TRUE(window.isVisible());
    }
    EXPECT_TRUE(f.messages.shown.isEmpty()) << f.messages.texts().join('\n').toStdString();
    // Each enum value is cast to an int and used as the combo index. Both external modes must
    // refuse with exactly one message, because only the built-in archiver encrypts.
    for (const TfmSaveDB::Mode mode : {TfmSaveDB::Mode::External, TfmSaveDB::Mode::Copy}) {
        f.messages.clear();
        TfmSaveDB window(f.context);
        window.show();
        window.cbxArcSel->setCurrentIndex(int(mode));
        window.edArc->setText(QStringLiteral("zip -j -q"));
        window.bbtnOK1Click();
        ASSERT_EQ(f.messages.shown.size(), 1);
        EXPECT_TRUE(f.messages.shown.first().text.startsWith("Шифровать копию умеет только внутренний архиватор"));
    }
    // After all three attempts the backup folder must hold no file at all.
    EXPECT_TRUE(filesIn(f.backupFolder()).isEmpty()) << filesIn(f.backupFolder()).join(' ').toStdString();
}

// A password new to the run is typed twice; the run's password once; a different one is new.
TEST(BackupPasswordWindow, ANewPasswordIsTypedTwice)
{
    {
        // An empty second argument means no password has been used in this run yet, so the repeat
        // field is shown.
        TfmBackupPassword window(TfmBackupPassword::Purpose::Pack, {});
        window.show();
        EXPECT_TRUE(window.edRepeat->isVisible());
        // Pressing OK with both fields empty keeps the dialog open and asks for a password in the
        // note.
        window.bbtnOK->click();
        EXPECT_EQ(window.lblNote->text(), "Введите пароль.");
        window.edPassword->setText(QStringLiteral("один"));
        window.edRepeat->setText(QStringLiteral("одн"));
        window.bbtnOK->click();
        EXPECT_EQ(window.lblNote->text(), "Пароли не совпадают.");
        EXPECT_TRUE(window.isVisible());
        window.edRepeat->setText(QStringLiteral("один"));
        window.bbtnOK->click();
        EXPECT_EQ(window.result(), QDialog::Accepted);
    }
    {
        // The run's password is passed in, so the repeat field starts hidden. A different password
        // reveals it and keeps the dialog open; typing the run's password again is accepted
        // without a repeat.
        TfmBackupPassword window(TfmBackupPassword::Purpose::Pack, QStringLiteral("один"));
        window.show();
        EXPECT_FALSE(window.edRepeat->isVisible());
        window.edPassword->setText(QStringLiteral("два"));
        window.bbtnOK->click();
        EXPECT_TRUE(window.edRepeat->isVisible());
        EXPECT_TRUE(window.isVisible());
        window.edPassword->setText(QStringLiteral("один"));
        window.bbtnOK->click();
        EXPECT_EQ(window.result(), QDialog::Accepted);
    }
}
