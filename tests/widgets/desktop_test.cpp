// The desktop's "open" reports whether a program took the file, as xdg-open's exit code says.
#include "platform/desktop.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// An xdg-open of our own first on PATH: it exits with the number written in the file it opens.
class FakeOpener {
public:
    FakeOpener() : oldPath_(qgetenv("PATH"))
    {
        QFile script(dir.filePath(QStringLiteral("xdg-open")));
        script.open(QIODevice::WriteOnly);
        script.write("#!/bin/sh\nexit $(cat \"$1\")\n");
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("PATH", dir.path().toLocal8Bit() + ':' + oldPath_);
    }
    ~FakeOpener() { qputenv("PATH", oldPath_); }

    QString file(const char* exitCode) const
    {
        const QString path = dir.filePath(QStringLiteral("file") + QString::fromLatin1(exitCode));
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(exitCode);
        return path;
    }

    QTemporaryDir dir;

private:
    QByteArray oldPath_;
};

}  // namespace

TEST(SystemDesktop, OpeningAFileFailsWhenNoProgramTakesIt)
{
    FakeOpener opener;
    platform::SystemDesktop desktop;
    EXPECT_TRUE(desktop.openFile(opener.file("0")));
    EXPECT_FALSE(desktop.openFile(opener.file("3")));  // xdg-open: no program for this kind
    EXPECT_FALSE(desktop.openFile(opener.dir.filePath(QStringLiteral("missing.pdf"))));
}
