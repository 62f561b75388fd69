/*
 * Reads an INI file into a list of lines that keep their raw bytes, so writing it back changes
 * only the lines that were set. fromBytes records the byte-order mark, the line end and whether
 * the last line had one, then tags every line with its section and, for "key=value" lines, its key
 * and value. The lookups scan that list in file order, and setValue either rewrites one raw line
 * or inserts new ones. toBytes puts the mark and the line end back, and save hands those bytes to
 * writeFileAtomically.
 */
#include "core/inifile.h"

#include "core/safefile.h"

#include <QFile>

namespace core {

namespace {

const QByteArray kBom("\xEF\xBB\xBF");

// Section and key names match whatever their letter case.
bool sameName(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

// Strips quotes only when the value both starts and ends with one: "\"abc\"" gives abc, while a
// lone "\"" has size 1 and stays as it is.
QString unquoted(const QString& value)
{
    // Windows drops one pair of quotes around a whole value; keep that reading.
    if (value.size() >= 2 && value.startsWith(QLatin1Char('"')) && value.endsWith(QLatin1Char('"')))
        return value.mid(1, value.size() - 2);
    return value;
}

}  // namespace

IniFile IniFile::fromBytes(const QByteArray& input)
{
    IniFile ini;
    QByteArray bytes = input;
    if (bytes.startsWith(kBom)) {
        ini.bom_ = true;
        bytes.remove(0, kBom.size());
    }
    // Uses CRLF when the file has any CRLF or has no line feed at all, so an empty or one-line
    // file gets CRLF; otherwise LF. The chosen end is written after every line by toBytes.
    ini.eol_ = bytes.contains("\r\n") || !bytes.contains('\n') ? QByteArray("\r\n") : QByteArray("\n");
    ini.endsWithEol_ = bytes.isEmpty() || bytes.endsWith('\n');

    // A final line feed makes split yield an empty last piece; dropping it keeps toBytes from
    // adding a blank line. Empty input splits to one empty piece, which is dropped too, leaving no
    // lines.
    QList<QByteArray> rawLines = bytes.split('\n');
    if (ini.endsWithEol_ && !rawLines.isEmpty())
        rawLines.removeLast();

    QString section;
    for (QByteArray raw : rawLines) {
        if (raw.endsWith('\r'))
            raw.chop(1);
        Line line;
        line.raw = raw;
        const QString text = QString::fromUtf8(raw).trimmed();
        // The section name is the trimmed text between "[" and the first "]". Lines before any
        // header belong to the section with the empty name.
        if (text.startsWith(QLatin1Char('[')) && text.contains(QLatin1Char(']'))) {
            section = text.mid(1, text.indexOf(QLatin1Char(']')) - 1).trimmed();
            line.isHeader = true;
        } else if (!text.startsWith(QLatin1Char(';')) && !text.startsWith(QLatin1Char('#'))) {
            const qsizetype eq = text.indexOf(QLatin1Char('='));
            // The "=" must come after at least one character, so "=x" is not a key line and is
            // kept only as raw text.
            if (eq > 0) {
                line.key = text.left(eq).trimmed();
                line.value = unquoted(text.mid(eq + 1).trimmed());
            }
        }
        line.section = section;
        ini.lines_.append(line);
    }
    return ini;
}

bool IniFile::load(const QString& path, QString* error)
{
    QFile file(path);
    // On failure the object keeps its earlier contents.
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    *this = fromBytes(file.readAll());
    return true;
}

QByteArray IniFile::toBytes() const
{
    QByteArray out;
    if (bom_)
        out += kBom;
    for (qsizetype i = 0; i < lines_.size(); ++i) {
        out += lines_.at(i).raw;
        // Every line but the last gets eol_; the last gets it only when the file ended with one,
        // so an unchanged file comes back byte for byte.
        if (i + 1 < lines_.size() || endsWithEol_)
            out += eol_;
    }
    return out;
}

bool IniFile::save(const QString& path, QString* error) const
{
    return writeFileAtomically(path, toBytes(), error);
}

int IniFile::findKey(const QString& section, const QString& key) const
{
    for (qsizetype i = 0; i < lines_.size(); ++i) {
        const Line& line = lines_.at(i);
        // When a key appears more than once, or a section is repeated, the first line in file
        // order wins, both for reading and for setValue.
        if (!line.key.isEmpty() && sameName(line.section, section) && sameName(line.key, key))
            return int(i);
    }
    return -1;
}

int IniFile::findHeader(const QString& section) const
{
    for (qsizetype i = 0; i < lines_.size(); ++i)
        if (lines_.at(i).isHeader && sameName(lines_.at(i).section, section))
            return int(i);
    return -1;
}

int IniFile::lastLineOfSection(int header) const
{
    // New keys go after the section's last non-blank line, so the blank line before the next
    // section stays where it was.
    int last = header;
    for (qsizetype i = header + 1; i < lines_.size() && !lines_.at(i).isHeader; ++i)
        if (!lines_.at(i).raw.trimmed().isEmpty())
            last = int(i);
    return last;
}

bool IniFile::contains(const QString& section, const QString& key) const { return findKey(section, key) >= 0; }

QString IniFile::value(const QString& section, const QString& key, const QString& fallback) const
{
    const int at = findKey(section, key);
    return at < 0 ? fallback : lines_.at(at).value;
}

// toInt reads decimal, so a missing key (empty text), "yes" or "0x10" all give the fallback.
int IniFile::intValue(const QString& section, const QString& key, int fallback) const
{
    bool ok = false;
    const int v = value(section, key).toInt(&ok);
    return ok ? v : fallback;
}

bool IniFile::boolValue(const QString& section, const QString& key, bool fallback) const
{
    // The fallback goes through intValue as 1 or 0, so an unreadable value yields the bool
    // fallback.
    return intValue(section, key, fallback ? 1 : 0) != 0;
}

void IniFile::setValue(const QString& section, const QString& key, const QString& value)
{
    const int at = findKey(section, key);
    if (at >= 0) {
        Line& line = lines_[at];
        // Keep the key's spelling and the blanks around "=" as the file had them.
        const qsizetype eq = line.raw.indexOf('=');
        qsizetype valueStart = eq + 1;
        while (valueStart < line.raw.size() && (line.raw.at(valueStart) == ' ' || line.raw.at(valueStart) == '\t'))
            ++valueStart;
        line.raw = line.raw.left(valueStart) + value.toUtf8();
        line.value = value;
        return;
    }

    Line line;
    line.raw = key.toUtf8() + '=' + value.toUtf8();
    line.section = section;
    line.key = key;
    line.value = value;

    int header = findHeader(section);
    if (header < 0) {
        // A missing section goes at the end of the file, after a blank line unless the last line
        // is already blank. The file then has to end with a line end so that the new lines are not
        // joined.
        if (!lines_.isEmpty() && !lines_.last().raw.trimmed().isEmpty())
            lines_.append(Line{});
        Line head;
        head.raw = '[' + section.toUtf8() + ']';
        head.section = section;
        head.isHeader = true;
        lines_.append(head);
        header = int(lines_.size()) - 1;
        endsWithEol_ = true;
    }
    // For a section just created, lastLineOfSection returns the header itself, so the key goes
    // right under it.
    lines_.insert(lastLineOfSection(header) + 1, line);
}

void IniFile::setInt(const QString& section, const QString& key, int value)
{
    setValue(section, key, QString::number(value));
}

void IniFile::setBool(const QString& section, const QString& key, bool value)
{
    setValue(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

}  // namespace core
