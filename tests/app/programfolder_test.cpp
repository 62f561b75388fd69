/*
 * Exercises app::programFolder(shipped, home, &error), which chooses the folder the program works
 * in. A shipped folder without the installed-marker file is returned unchanged, and nothing is
 * created under home. With the marker present, a "quorvale" folder under home is returned, filled
 * from the shipped copy and given docs, reports and backup subfolders; the executable, the marker
 * and any partial copy are left out. Repeated calls keep files the user already has and restore
 * shipped files that were removed. When the folder cannot be made, the result is an empty string
 * and error holds the reason.
 */
#include "app/programfolder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// An ASSERT failure here returns from this helper only: the failure is recorded, nothing is
// written, and the calling test carries on.
void write(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// An unreadable file yields "<missing>", so the comparison fails with a value that is readable in
// the output.
QByteArray read(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

TEST(ProgramFolder, AFolderBuiltOrUnpackedByHandIsUsedAsItIs)
{
    QTemporaryDir shipped, home;
    write(shipped.filePath(QStringLiteral("main.sqlite")), "db");
    QString error;
    EXPECT_EQ(app::programFolder(shipped.path(), home.path(), &error), shipped.path());
    // No per-user folder is created for a folder that has no marker.
    EXPECT_FALSE(QDir(home.path()).exists(QStringLiteral("quorvale")));
}

// The installed copy is shared by every user: each gets a folder of their own, filled once.
TEST(ProgramFolder, AnInstalledCopyGivesEachUserTheirOwnFolder)
{
    QTemporaryDir shipped, home;
    write(shipped.filePath(QString::fromLatin1(app::kInstalledMarker)), "");
    write(shipped.filePath(QStringLiteral("main.sqlite")), "pristine");
    write(shipped.filePath(QStringLiteral("Nimbrel.ini")), "[System]\n");
    write(shipped.filePath(QStringLiteral("nimbrel.pdf")), "guide");
    write(shipped.filePath(QStringLiteral("quorvale")), "program");
    // The executable gets owner read and execute bits only; it must still not appear in the user's
    // copy.
    QFile::setPermissions(shipped.filePath(QStringLiteral("quorvale")), QFile::ReadOwner | QFile::ExeOwner);

    QString error;
    const QString own = app::programFolder(shipped.path(), home.path(), &error);
    ASSERT_EQ(own, QDir(home.path()).filePath(QStringLiteral("quorvale"))) << error.toStdString();
    const QDir dir(own);
    EXPECT_EQ(read(dir.filePath(QStringLiteral("main.sqlite"))), "pristine");
    EXPECT_EQ(read(dir.filePath(QStringLiteral("Nimbrel.ini"))), "[System]\n");
    EXPECT_EQ(read(dir.filePath(QStringLiteral("nimbrel.pdf"))), "guide");
    // "main.sqlite.part" must not be present either, so no partial database copy is left behind.
    for (const char* absent : {"quorvale", "installed-for-all-users", "main.sqlite.part"})
        EXPECT_FALSE(dir.exists(QString::fromLatin1(absent))) << absent;
    for (const char* folder : {"docs", "reports", "backup"})
        EXPECT_TRUE(QFileInfo(dir.filePath(QString::fromLatin1(folder))).isDir()) << folder;

    // The user's own work is never replaced by the shipped copy; what is missing comes back.
    write(dir.filePath(QStringLiteral("main.sqlite")), "patients");
    QFile::remove(dir.filePath(QStringLiteral("nimbrel.pdf")));
    EXPECT_EQ(app::programFolder(shipped.path(), home.path(), &error), own);
    EXPECT_EQ(read(dir.filePath(QStringLiteral("main.sqlite"))), "patients");
    EXPECT_EQ(read(dir.filePath(QStringLiteral("nimbrel.pdf"))), "guide");
}

TEST(ProgramFolder, AFolderThatCannotBeMadeIsSaid)
{
    QTemporaryDir shipped, home;
    write(shipped.filePath(QString::fromLatin1(app::kInstalledMarker)), "");
    // A plain file already named "quorvale" occupies the place where the folder would go, so
    // creating the folder fails.
    write(home.filePath(QStringLiteral("quorvale")), "a file where the folder should be");
    QString error;
    EXPECT_EQ(app::programFolder(shipped.path(), home.path(), &error), QString());
    EXPECT_TRUE(error.contains(QStringLiteral("Не удалось создать папку программы"))) << error.toStdString();
}

}  // namespace
