/*
 * Gathers the checkable words of each source file into one lower-cased set, choosing by file kind
 * which text of each line to read. Against the Russian speller it keeps the words the speller
 * rejects, both as written and with "ё" folded. It then writes these as a Hunspell dictionary: a
 * count line followed by one word per line, plus an affix file declaring UTF-8 and no affixes.
 */
#include "vocabulary.h"

#include "core/icd10registry.h"
#include "core/spellchecker.h"
#include "core/spellrules.h"

#include <QFileInfo>

#include <algorithm>

namespace vocab {

namespace {

// Zero-based cell indexes of the title column in each tabular format.
constexpr int kRegistryTitle = 3;  // MKB_NAME
constexpr int kIcd11Title = 4;     // Title

void addWords(QSet<QString>& into, const QString& text)
{
    for (const auto& span : core::spelling::checkableWords(text)) {
        const QString word = text.mid(span.start, span.length).toLower();
        into.insert(word);
        // "Гийена-Барре" is checked part by part when its capitals differ from the list's.
        if (word.contains(QLatin1Char('-'))) {
            // "гийена-барре" adds "гийена-барре", "гийена" and "барре"; parts of a single
            // character are dropped.
            for (const QString& part : word.split(QLatin1Char('-'), Qt::SkipEmptyParts)) {
                if (part.size() > 1)
                    into.insert(part);
            }
        }
    }
}

QStringList linesOf(const QByteArray& content)
{
    QStringList lines = QString::fromUtf8(content).split(QLatin1Char('\n'));
    for (QString& line : lines) {
        // Files with CRLF endings would otherwise leave a trailing '\r' on the last word of each
        // line.
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    }
    return lines;
}

QString unquoted(QString cell)
{
    // Only one surrounding pair of quotes is removed.
    if (cell.size() >= 2 && cell.startsWith(QLatin1Char('"')) && cell.endsWith(QLatin1Char('"')))
        cell = cell.mid(1, cell.size() - 2);
    return cell;
}

}  // namespace

SourceKind kindOf(const QString& path, const QByteArray& firstLine)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    // The checks run in order: a .csv file is always the registry, and the ICD-11 header wins over
    // the .tsv suffix.
    if (suffix == QLatin1String("csv"))
        return SourceKind::Registry;
    if (firstLine.startsWith("Foundation URI"))
        return SourceKind::Icd11;
    if (suffix == QLatin1String("tsv"))
        return SourceKind::Table;
    return SourceKind::Template;
}

QSet<QString> collectWords(const QByteArray& content, SourceKind kind)
{
    QSet<QString> words;
    bool header = kind != SourceKind::Template;
    for (const QString& line : linesOf(content)) {
        if (line.startsWith(QLatin1Char('#')) || line.trimmed().isEmpty())
            continue;
        // std::exchange returns the old flag and clears it, so only the first non-comment,
        // non-blank line is skipped as the header.
        if (std::exchange(header, false))
            continue;
        switch (kind) {
        case SourceKind::Table:
            // Texts keep their paragraph breaks as "\n" in a cell.
            addWords(words, QString(line).replace(QLatin1String("\\n"), QLatin1String(" ")));
            break;
        case SourceKind::Registry: {
            const QStringList cells = core::SplitDelimitedLine(line, QLatin1Char(';'));
            // Rows with too few cells are skipped rather than failing.
            if (cells.size() > kRegistryTitle)
                addWords(words, unquoted(cells.at(kRegistryTitle)));
            break;
        }
        case SourceKind::Icd11: {
            const QStringList cells = line.split(QLatin1Char('\t'));
            if (cells.size() > kIcd11Title)
                addWords(words, cells.at(kIcd11Title));
            break;
        }
        case SourceKind::Template:
            // A line with no space yields an empty section and adds nothing.
            addWords(words, line.section(QLatin1Char(' '), 1));  // after the command word
            break;
        }
    }
    return words;
}

QStringList unknownWords(const QSet<QString>& words, core::spelling::Speller* russian)
{
    QStringList unknown;
    for (const QString& word : words) {
        if (!russian)
            unknown.append(word);
        else if (!russian->knows(word) && !russian->knows(core::spelling::foldYo(word)))
            unknown.append(word);
    }
    // Sorting gives a stable file from the unordered set.
    std::sort(unknown.begin(), unknown.end());
    return unknown;
}

QByteArray dicText(const QStringList& words)
{
    QByteArray text = QByteArray::number(words.size()) + '\n';
    for (const QString& word : words)
        text += word.toUtf8() + '\n';
    return text;
}

QByteArray affText()
{
    return "# Medical vocabulary of the program: every word form is listed, no affixes.\nSET UTF-8\n";
}

}  // namespace vocab
