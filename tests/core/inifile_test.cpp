/*
 * Checks the settings-file reader and writer. IniFile is built from raw bytes, queried by section
 * and key, changed with setValue and turned back into bytes or saved; the tests cover hand-edited
 * input, typed fallbacks, edits that leave untouched bytes alone, and saves that never leave a
 * partial file.
 */
#include "core/inifile.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

using core::IniFile;

namespace {

// Unreadable or missing files give empty bytes, which match neither expected content.
QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// An ASSERT here returns only from this helper, not from the calling test.
void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

}  // namespace

TEST(IniFile, ReadsHandEditedWindowsFiles)
{
    // Names match regardless of case, a UTF-8 BOM and CR ends are skipped, blanks around key and
    // value are trimmed, the value runs to line end past any further =, outer quotes are dropped,
    // and a key from another section reads as empty.
    struct Case {
        const char* name;
        QByteArray bytes;
        const char* section;
        const char* key;
        const char* expected;
    } cases[] = {
        {"bom and crlf", "\xEF\xBB\xBF[System]\r\nDataBase=main.sqlite\r\n", "System", "DataBase", "main.sqlite"},
        {"blanks around =", "[System]\n  DataBase  =  base.sqlite  \n", "System", "DataBase", "base.sqlite"},
        {"key in lower case", "[system]\ndatabase=x.sqlite\n", "System", "DataBase", "x.sqlite"},
        {"value with =", "[Save]\nArc1=7z a -pX=Y archive\n", "Save", "Arc1", "7z a -pX=Y archive"},
        {"comment lines", "; comment\n[System]\n;DataBase=old\nDataBase=new\n", "System", "DataBase", "new"},
        {"blank lines", "\n\n[System]\n\nCity=Тверь\n\n", "System", "City", "Тверь"},
        {"quoted value", "[System]\nGraphView=\"C:\\Program Files\\v.exe\"\n", "System", "GraphView", "C:\\Program Files\\v.exe"},
        {"key of another section", "[Report]\nDataBase=no\n[System]\n", "System", "DataBase", ""},
        {"garbage bytes", "[System]\n\xFF\xFE\x01garbage\nCity=Тверь\n", "System", "City", "Тверь"},
        {"no final line end", "[System]\nCity=Кимры", "System", "City", "Кимры"},
    };
    for (const auto& c : cases) {
        const IniFile ini = IniFile::fromBytes(c.bytes);
        EXPECT_EQ(ini.value(c.section, c.key), QString::fromUtf8(c.expected)) << c.name;
    }
}

TEST(IniFile, TypedValuesFallBackOnMissingOrMalformedText)
{
    // A's 2 shows that any non-zero integer counts as true; C's abc is not an integer, so both
    // getters return their fallback.
    const IniFile ini = IniFile::fromBytes("[S]\nA=2\nB=0\nC=abc\nD=365\n");
    EXPECT_TRUE(ini.boolValue("S", "A", false));  // any non-zero integer is true
    EXPECT_FALSE(ini.boolValue("S", "B", true));
    EXPECT_TRUE(ini.boolValue("S", "C", true));
    EXPECT_FALSE(ini.boolValue("S", "Missing", false));
    EXPECT_EQ(ini.intValue("S", "D", 1), 365);
    EXPECT_EQ(ini.intValue("S", "C", 7), 7);
}

TEST(IniFile, WritingChangesOnlyItsKeysAndKeepsTheRestByteForByte)
{
    const QByteArray original = "\xEF\xBB\xBF; настройки\r\n[System]\r\nDataBase = main.sqlite\r\nextra=1\r\n\r\n"
                                "[Unknown]\r\nfoo=bar\r\n\r\n[save]\r\nsavedate=01.01.2024\r\n";
    IniFile ini = IniFile::fromBytes(original);
    // SaveDate matches the lower-case savedate line, and only the text after = is replaced,
    // keeping the blanks before it.
    ini.setValue("Save", "SaveDate", "12.12.2026");
    ini.setValue("System", "DataBase", "other.sqlite");
    EXPECT_EQ(ini.toBytes(), QByteArray("\xEF\xBB\xBF; настройки\r\n[System]\r\nDataBase = other.sqlite\r\nextra=1\r\n\r\n"
                                        "[Unknown]\r\nfoo=bar\r\n\r\n[save]\r\nsavedate=12.12.2026\r\n"));

    // A new key joins its section before the blank line; a new section goes at the end.
    ini.setValue("System", "City", "Тверь");
    // Graph is a new section, appended after a blank line with the file's CRLF ends.
    ini.setValue("Graph", "GraphFontSize", "10");
    EXPECT_EQ(ini.toBytes(), QByteArray("\xEF\xBB\xBF; настройки\r\n[System]\r\nDataBase = other.sqlite\r\nextra=1\r\n"
                                        "City=Тверь\r\n\r\n[Unknown]\r\nfoo=bar\r\n\r\n[save]\r\nsavedate=12.12.2026\r\n"
                                        "\r\n[Graph]\r\nGraphFontSize=10\r\n"));
    EXPECT_EQ(IniFile::fromBytes(ini.toBytes()).value("graph", "graphfontsize"), "10");
}

TEST(IniFile, UnixLineEndsStayUnix)
{
    IniFile ini = IniFile::fromBytes("[A]\nx=1\n");
    ini.setValue("A", "y", "2");
    EXPECT_EQ(ini.toBytes(), QByteArray("[A]\nx=1\ny=2\n"));
}

TEST(IniFile, RefusedWriteReportsTheReasonAndLeavesNoFile)
{
    QTemporaryDir dir;
    // The parent folder does not exist, so the save must fail.
    const QString path = dir.filePath("missing-folder/Nimbrel.ini");
    QString error;
    EXPECT_FALSE(IniFile::fromBytes("[A]\nx=1\n").save(path, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(QFile::exists(path));
}

// A writer killed at any moment leaves either the old file or the new one, never a torn one.
TEST(IniFile, WriteKilledMidwayLeavesACompleteFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("Nimbrel.ini");
    // Megabyte-sized values make each save long, so a kill is likely to land mid-write.
    const QByteArray oldBytes = "[System]\nCity=" + QByteArray(2'000'000, 'a') + "\n";
    const QByteArray newBytes = "[System]\nCity=" + QByteArray(3'000'000, 'b') + "\n";
    writeBytes(path, oldBytes);

    for (int attempt = 0; attempt < 5; ++attempt) {
        // The child alternates both contents forever until it is killed.
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            for (;;) {
                IniFile::fromBytes(newBytes).save(path);
                IniFile::fromBytes(oldBytes).save(path);
            }
        }
        // A different wait on each attempt moves the kill point across the write cycle.
        usleep(20'000 + attempt * 7'000);
        kill(child, SIGKILL);
        // Reaping the child first ensures it has stopped before the file is read.
        waitpid(child, nullptr, 0);
        const QByteArray now = fileBytes(path);
        EXPECT_TRUE(now == oldBytes || now == newBytes) << "torn file of " << now.size() << " bytes";
    }
}
