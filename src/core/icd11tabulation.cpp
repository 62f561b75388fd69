/*
 * Parses the tab-separated tabulation. ParseIcd11Tabulation decodes the bytes, hands the header
 * names to a Reader, feeds each non-blank line to Reader::add, and Reader::finish validates and
 * returns the result. Reader keeps state across lines: chapter titles, each chapter's last
 * top-level block and the block ids seen. Rows therefore count in file order, and a chapter's line
 * must precede its blocks and categories. A block's depth decides whether it becomes a block or an
 * entry. Categories lying outside any block go under a block made for their chapter. Errors throw
 * through fail with the file line.
 */
#include "core/icd11tabulation.h"

#include "core/importtext.h"

#include <QHash>
#include <QSet>
#include <QStringList>
#include <stdexcept>

namespace core {

// Counts dashes and skips blanks, stopping at the first other character. So "- - Cholera" gives 2,
// "-Foo" gives 1, and a dash after the first letter is never counted.
int Icd11TitleDepth(const QString& title)
{
    int depth = 0;
    for (const QChar c : title) {
        if (c == u'-')
            ++depth;
        else if (!c.isSpace())
            break;
    }
    return depth;
}

QString Icd11PlainTitle(const QString& title)
{
    qsizetype at = 0;
    while (at < title.size() && (title.at(at) == u'-' || title.at(at).isSpace()))
        ++at;
    return title.mid(at).trimmed();
}

// For example, "01" gives "Chapter01".
QString Icd11ChapterBlockId(const QString& chapterNo)
{
    return QStringLiteral("Chapter") + chapterNo;
}

namespace {

[[noreturn]] void fail(int line, const QString& what)
{
    throw std::runtime_error(
        QStringLiteral("Файл МКБ-11, строка %1: %2").arg(line).arg(what).toStdString());
}

// Unquotes only when both ends are quotes. Lines are split on tabs before this, so a quoted field
// cannot contain a tab.
QString unquote(QString field)
{
    if (field.size() >= 2 && field.startsWith(u'"') && field.endsWith(u'"'))
        field = field.mid(1, field.size() - 2).replace(QStringLiteral("\"\""), QStringLiteral("\""));
    return field;
}

// A numeric chapter number is padded to two digits: "1" becomes "01". A non-numeric one such as
// "V" is kept as it is.
QString normalChapterNo(const QString& raw)
{
    bool numeric = false;
    const int n = raw.toInt(&numeric);
    return numeric ? QStringLiteral("%1").arg(n, 2, 10, QChar(u'0')) : raw;
}

class Reader {
public:
    // The five required columns fail when missing. DepthInKind and Grouping1 are optional and stay
    // -1 when absent.
    explicit Reader(const QStringList& header) : header_(header)
    {
        code_ = required("Code");
        blockId_ = required("BlockId");
        title_ = required("Title");
        kind_ = required("ClassKind");
        chapter_ = required("ChapterNo");
        depth_ = header_.indexOf(QStringLiteral("DepthInKind"));
        grouping1_ = header_.indexOf(QStringLiteral("Grouping1"));
    }

    // Short rows are padded with empty fields up to the header width, so every column index is
    // valid. Kind is compared in lower case. The chapter number is normalized first, so "1" and
    // "01" name the same chapter.
    void add(const QStringList& raw, int line)
    {
        QStringList f;
        for (const QString& field : raw)
            f << unquote(field);
        while (f.size() < header_.size())
            f << QString();
        const QString kind = f.at(kind_).trimmed().toLower();
        const QString chapterNo = normalChapterNo(f.at(chapter_).trimmed());
        const QString title = f.at(title_).trimmed();
        if (title.isEmpty())
            fail(line, QStringLiteral("пустое название"));
        if (chapterNo.isEmpty())
            fail(line, QStringLiteral("не указан номер главы"));
        if (kind == u"chapter")
            addChapter(chapterNo, title, line);
        else if (kind == u"block")
            addBlock(f, chapterNo, title, line);
        else if (kind == u"category")
            addCategory(f, chapterNo, title, line);
        else
            fail(line, QStringLiteral("неизвестный вид записи «%1»").arg(kind));
    }

    Icd11Tabulation finish()
    {
        if (result_.chapters.isEmpty())
            fail(1, QStringLiteral("нет ни одной главы"));
        for (const Icd11Entry& e : std::as_const(result_.entries)) {
            if (!blockIds_.contains(e.grouping1))
                fail(1, QStringLiteral("запись «%1» ссылается на неизвестный блок %2").arg(e.title, e.grouping1));
        }
        return result_;
    }

private:
    qsizetype required(const char* name)
    {
        const qsizetype at = header_.indexOf(QLatin1String(name));
        if (at < 0)
            fail(1, QStringLiteral("нет столбца %1").arg(QLatin1String(name)));
        return at;
    }

    void addChapter(const QString& chapterNo, const QString& title, int line)
    {
        if (chapterTitle_.contains(chapterNo))
            fail(line, QStringLiteral("глава %1 повторяется").arg(chapterNo));
        chapterTitle_.insert(chapterNo, Icd11PlainTitle(title));
        result_.chapters.append({chapterNo, Icd11PlainTitle(title)});
    }

    void requireChapter(const QString& chapterNo, int line) const
    {
        if (!chapterTitle_.contains(chapterNo))
            fail(line, QStringLiteral("запись до строки своей главы %1").arg(chapterNo));
    }

    // Uses DepthInKind when the column exists and holds an integer; otherwise it counts the
    // title's dash marks.
    int depthOf(const QStringList& f, const QString& title) const
    {
        bool ok = false;
        const int depth = depth_ >= 0 ? f.at(depth_).trimmed().toInt(&ok) : 0;
        return ok ? depth : Icd11TitleDepth(title);
    }

    void addBlock(const QStringList& f, const QString& chapterNo, const QString& title, int line)
    {
        requireChapter(chapterNo, line);
        const QString blockId = f.at(blockId_).trimmed();
        if (blockId.isEmpty())
            fail(line, QStringLiteral("блок без BlockId"));
        // Depth 0 or 1 counts as a top-level block.
        if (depthOf(f, title) <= 1) {
            addTopBlock(chapterNo, blockId, Icd11PlainTitle(title), line);
            return;
        }
        // A nested block becomes an entry with an empty code and its dashed title. It goes under
        // its Grouping1 value when present, otherwise under the chapter's last top-level block.
        const QString top = currentTop_.value(chapterNo);
        if (top.isEmpty())
            fail(line, QStringLiteral("вложенный блок %1 вне блока верхнего уровня").arg(blockId));
        const QString grouping = grouping1(f);
        result_.entries.append({grouping.isEmpty() ? top : grouping, QString(), title});
    }

    void addTopBlock(const QString& chapterNo, const QString& blockId, const QString& title, int line)
    {
        // Top-level block ids must be unique. This also catches a clash with an id already made by
        // chapterBlock.
        if (blockIds_.contains(blockId))
            fail(line, QStringLiteral("блок %1 повторяется").arg(blockId));
        blockIds_.insert(blockId);
        // Later nested rows of this chapter attach to this block.
        currentTop_.insert(chapterNo, blockId);
        result_.blocks.append({chapterNo, blockId, title});
    }

    void addCategory(const QStringList& f, const QString& chapterNo, const QString& title, int line)
    {
        requireChapter(chapterNo, line);
        const QString code = f.at(code_).trimmed();
        if (code.isEmpty())
            fail(line, QStringLiteral("рубрика без кода"));
        QString grouping = grouping1(f);
        // Without a Grouping1 column the nearest top-level block above holds the entry;
        // with the column, an empty value means the category lies directly in its chapter.
        if (grouping.isEmpty() && grouping1_ < 0)
            grouping = currentTop_.value(chapterNo);
        // This covers both an empty Grouping1 and a chapter with no top-level block seen yet.
        if (grouping.isEmpty())
            grouping = chapterBlock(chapterNo);
        const Icd11Entry entry{grouping, code, title};
        result_.entries << entry;
        result_.categories << entry;
    }

    // Creates the chapter's block once, the first time a category lies outside any block. The
    // block takes the chapter title and sits in blocks at that point of the file order.
    QString chapterBlock(const QString& chapterNo)
    {
        const QString id = Icd11ChapterBlockId(chapterNo);
        if (!blockIds_.contains(id)) {
            blockIds_.insert(id);
            result_.blocks.append({chapterNo, id, chapterTitle_.value(chapterNo)});
        }
        return id;
    }

    QString grouping1(const QStringList& f) const
    {
        return grouping1_ >= 0 ? f.at(grouping1_).trimmed() : QString();
    }

    QStringList header_;
    qsizetype code_ = -1, blockId_ = -1, title_ = -1, kind_ = -1, chapter_ = -1, depth_ = -1,
              grouping1_ = -1;
    QHash<QString, QString> chapterTitle_;
    QHash<QString, QString> currentTop_;  // chapterNo -> last top-level block seen
    QSet<QString> blockIds_;
    Icd11Tabulation result_;
};

}  // namespace

// Lines split on '\n' have any trailing '\r' chopped; header names are also trimmed and unquoted.
Icd11Tabulation ParseIcd11Tabulation(const QByteArray& text)
{
    const ImportedText decoded = decodeImportText(text, QStringLiteral("Файл МКБ-11"));
    const QStringList lines = decoded.text.split(u'\n');
    QStringList header;
    for (const QString& name : lines.value(0).split(u'\t'))
        header << unquote(name.trimmed());
    Reader reader(header);
    for (int n = 1; n < lines.size(); ++n) {
        QString line = lines.at(n);
        if (line.endsWith(u'\r'))
            line.chop(1);
        if (line.trimmed().isEmpty())
            continue;
        // Splitting is on bare tabs, with no quote handling.
        const QStringList fields = line.split(u'\t');
        // The last line has no line end only when the file was cut, or was written by hand;
        // a cut one also lacks some of its fields.
        if (n == lines.size() - 1 && fields.size() < header.size())
            fail(n + 1, QStringLiteral("строка оборвана (полей %1, а нужно %2): файл загружен не полностью")
                            .arg(fields.size()).arg(header.size()));
        reader.add(fields, n + 1);
    }
    Icd11Tabulation tabulation = reader.finish();
    tabulation.encoding = decoded.encoding;
    return tabulation;
}

}  // namespace core
