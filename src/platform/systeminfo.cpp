/*
 * Gathers machine facts from Linux sources: sysinfo for total memory, /proc/self/status for
 * resident memory, QStorageInfo for the disk holding drivePath, /proc/cpuinfo, the DMI board
 * files, os-release and uname. A source that cannot be read leaves its field at the default,
 * because readFile returns empty bytes on failure. The parsing helpers take text rather than
 * paths.
 */
#include "platform/systeminfo.h"

#include <QFile>
#include <QStorageInfo>
#include <QStringList>

#include <sys/sysinfo.h>
#include <sys/utsname.h>

namespace platform {

namespace {

QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// "key : value" or "KEY=value" lines: the value of the first of `keys` present.
QString firstValue(const QByteArray& text, const QStringList& keys, QChar separator)
{
    const QStringList lines = QString::fromUtf8(text).split(QLatin1Char('\n'));
    // Keys form the outer loop, so key order is priority: a "model name" line anywhere beats an
    // earlier "Processor" line. A line whose separator is missing, or is its first character, is
    // skipped.
    for (const QString& key : keys) {
        for (const QString& line : lines) {
            const qsizetype at = line.indexOf(separator);
            if (at > 0 && line.left(at).trimmed().compare(key, Qt::CaseInsensitive) == 0)
                return line.mid(at + 1).trimmed();
        }
    }
    return {};
}

QString unquoted(QString value)
{
    // Strips one pair of matching quotes from around the value. A value that opens with one kind
    // of quote and ends with another is kept as it is.
    if (value.size() >= 2 && (value.startsWith(QLatin1Char('"')) || value.startsWith(QLatin1Char('\''))) &&
        value.endsWith(value.front()))
        value = value.mid(1, value.size() - 2);
    return value;
}

}  // namespace

QString processorFromCpuInfo(const QByteArray& cpuinfo)
{
    // x86 names the model; ARM and others use one of the other keys.
    return firstValue(cpuinfo, {QStringLiteral("model name"), QStringLiteral("Hardware"), QStringLiteral("Processor"),
                                QStringLiteral("cpu model"), QStringLiteral("cpu")},
                      QLatin1Char(':'));
}

QString systemNameFromOsRelease(const QByteArray& osRelease)
{
    return unquoted(firstValue(osRelease, {QStringLiteral("PRETTY_NAME"), QStringLiteral("NAME")}, QLatin1Char('=')));
}

qint64 residentBytesFromStatus(const QByteArray& status)
{
    const QString value = firstValue(status, {QStringLiteral("VmRSS")}, QLatin1Char(':'));  // "81234 kB"
    bool ok = false;
    // "81234 kB" gives 81234 as its first space-separated part, which becomes 83183616 bytes. A
    // missing or non-numeric VmRSS gives -1.
    const qint64 kib = value.section(QLatin1Char(' '), 0, 0).toLongLong(&ok);
    return ok ? kib * 1024 : -1;
}

SystemInfo readSystemInfo(const QString& drivePath)
{
    SystemInfo info;
    struct sysinfo memory {};
    if (sysinfo(&memory) == 0)
        info.totalMemory = qint64(memory.totalram) * memory.mem_unit;
    info.processMemory = residentBytesFromStatus(readFile(QStringLiteral("/proc/self/status")));

    const QStorageInfo disk(drivePath);
    if (disk.isValid()) {
        info.diskFree = disk.bytesAvailable();
        info.diskTotal = disk.bytesTotal();
    }
    info.processor = processorFromCpuInfo(readFile(QStringLiteral("/proc/cpuinfo")));
    info.boardVendor = QString::fromUtf8(readFile(QStringLiteral("/sys/class/dmi/id/board_vendor"))).trimmed();
    info.boardName = QString::fromUtf8(readFile(QStringLiteral("/sys/class/dmi/id/board_name"))).trimmed();
    QByteArray release = readFile(QStringLiteral("/etc/os-release"));
    // /usr/lib/os-release is read only when /etc/os-release is missing or empty.
    if (release.isEmpty())
        release = readFile(QStringLiteral("/usr/lib/os-release"));
    info.systemName = systemNameFromOsRelease(release);
    struct utsname names {};
    if (uname(&names) == 0)
        info.systemBuild = QStringLiteral("%1 %2 %3 %4")
                               .arg(QString::fromUtf8(names.sysname), QString::fromUtf8(names.release),
                                    QString::fromUtf8(names.version), QString::fromUtf8(names.machine));
    return info;
}

}  // namespace platform
