#pragma once
#include <QByteArray>
#include <QMap>
#include <QString>

namespace reports {

// Reads every entry of a zip package (a .docx) into memory, by entry name.
bool readDocxParts(const QString& path, QMap<QString, QByteArray>& parts, QString* error);

// Builds a zip package in memory from the entries (Deflate; "[Content_Types].xml" first, as
// Office writes it). Empty on failure, with the reason in `error`.
QByteArray writeZip(const QMap<QString, QByteArray>& parts, QString* error = nullptr);

}  // namespace reports
