#pragma once
#include <QString>

namespace platform {

// Figures of this machine for the system information window. A value that cannot be read stays
// empty (texts) or negative (numbers); nothing is made up.
struct SystemInfo {
    qint64 totalMemory = -1;   // physical memory, bytes
    qint64 processMemory = -1; // resident size of this process, bytes
    qint64 diskFree = -1;      // free space of the disk holding `drivePath`, bytes
    qint64 diskTotal = -1;
    QString processor;
    QString boardVendor;
    QString boardName;
    QString systemName;        // the product name of the operating system
    QString systemBuild;       // kernel name, release, build and machine
};

// Reads the figures now; `drivePath` is any path on the disk to measure.
SystemInfo readSystemInfo(const QString& drivePath);

// Parsers of the text files the figures come from (exposed for tests).
QString processorFromCpuInfo(const QByteArray& cpuinfo);
QString systemNameFromOsRelease(const QByteArray& osRelease);
qint64 residentBytesFromStatus(const QByteArray& status);

}  // namespace platform
