#pragma once
#include <QByteArray>
#include <QList>
#include <QString>

namespace core {

// A small INI reader/writer for hand-edited Windows files. Sections and keys are found without
// regard to letter case; setting a key rewrites only that line, so comments, order, unknown keys
// and sections, the byte-order mark and the line ends all stay as they were.
class IniFile {
public:
    IniFile() = default;
    static IniFile fromBytes(const QByteArray& bytes);

    // False with a message when the file cannot be read.
    bool load(const QString& path, QString* error = nullptr);
    // Atomic: a temporary file in the same folder, synced, renamed over the old one; on failure
    // the old file is untouched and `error` gives the reason in Russian.
    bool save(const QString& path, QString* error = nullptr) const;

    bool contains(const QString& section, const QString& key) const;
    QString value(const QString& section, const QString& key, const QString& fallback = {}) const;
    // Integers are decimal; anything else reads as the fallback.
    int intValue(const QString& section, const QString& key, int fallback) const;
    // Any non-zero integer is true.
    bool boolValue(const QString& section, const QString& key, bool fallback) const;

    void setValue(const QString& section, const QString& key, const QString& value);
    void setInt(const QString& section, const QString& key, int value);
    void setBool(const QString& section, const QString& key, bool value);

    QByteArray toBytes() const;

private:
    struct Line {
        QByteArray raw;     // the line exactly as read (without its line end)
        QString section;    // section the line belongs to (for key lines)
        QString key;        // empty for anything but "key=value"
        QString value;
        bool isHeader = false;
    };

    int findKey(const QString& section, const QString& key) const;
    int findHeader(const QString& section) const;
    int lastLineOfSection(int header) const;

    QList<Line> lines_;
    QByteArray eol_ = "\r\n";
    bool bom_ = false;
    bool endsWithEol_ = true;
};

}  // namespace core
