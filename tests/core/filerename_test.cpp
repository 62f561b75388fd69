/*
 * Exercises a two-step rename: start() makes the file reachable under the new name while the old
 * one stays, then finish() drops the old name or undo() drops the new one. The fixture fills a
 * temporary directory with one small file and lists its file names sorted by name.
 */
#include "core/filerename.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using core::FileRename;

namespace {

class FileRenameTest : public ::testing::Test {
protected:
    FileRenameTest()
    {
        QFile file(from);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        // Four bytes of content let the renamed file be checked for the same data.
        file.write("scan");
    }
    QStringList names() const { return QDir(dir.path()).entryList(QDir::Files, QDir::Name); }

    QTemporaryDir dir;
    // dir is declared first, so it exists before these paths are built from it.
    QString from = dir.filePath(QStringLiteral("scan.jpg"));
    QString to = dir.filePath(QStringLiteral("Петров 2024-05-20 ecg 3.jpg"));
};

}  // namespace

// Between start() and the end the file is under both names, so whichever name a record holds
// at a crash, the file is there.
TEST_F(FileRenameTest, TheFileHasBothNamesUntilTheRenameEnds)
{
    FileRename rename(from, to);
    QString error;
    ASSERT_TRUE(rename.start(&error)) << error.toStdString();
    EXPECT_EQ(names(), QStringList({QStringLiteral("scan.jpg"), QStringLiteral("Петров 2024-05-20 ecg 3.jpg")}));
    EXPECT_TRUE(rename.finish());
    EXPECT_EQ(names(), QStringList{QStringLiteral("Петров 2024-05-20 ecg 3.jpg")});
    QFile renamed(to);
    ASSERT_TRUE(renamed.open(QIODevice::ReadOnly));
    EXPECT_EQ(renamed.readAll(), "scan");
}

TEST_F(FileRenameTest, UndoLeavesTheOldNameOnly)
{
    FileRename rename(from, to);
    ASSERT_TRUE(rename.start(nullptr));
    EXPECT_TRUE(rename.undo());
    EXPECT_EQ(names(), QStringList{QStringLiteral("scan.jpg")});
}

TEST_F(FileRenameTest, AnExistingFileOrAMissingSourceIsRefusedWithTheReason)
{
    QFile taken(to);
    ASSERT_TRUE(taken.open(QIODevice::WriteOnly));
    taken.close();
    QString error;
    // An existing target is refused and left unchanged, still zero bytes long.
    EXPECT_FALSE(FileRename(from, to).start(&error));
    EXPECT_TRUE(error.contains(QStringLiteral("уже существует"))) << error.toStdString();
    EXPECT_EQ(QFile(to).size(), 0);

    error.clear();
    // A missing source fails with a reason and creates nothing, leaving the same two files.
    EXPECT_FALSE(FileRename(dir.filePath(QStringLiteral("нет.jpg")), dir.filePath(QStringLiteral("новое.jpg"))).start(&error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(names(), QStringList({QStringLiteral("scan.jpg"), QStringLiteral("Петров 2024-05-20 ecg 3.jpg")}));
}
