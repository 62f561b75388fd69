#include "reports/worddocument.h"

#include "core/safefile.h"

#include "reports/docxpackage.h"
#include "reports/textreplace.h"

#include <QBuffer>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <cmath>

namespace reports {

namespace {

// The text nodes (w:t) of every paragraph of a story, paragraph by paragraph.
void collectParagraphTexts(const QDomElement& root, QList<QList<QDomText>>& out)
{
    // Every w:p, nested ones included, gets a list of its own; the w:t search under it also finds
    // the texts of nested paragraphs, which the check below drops.
    const QDomNodeList paragraphs = root.elementsByTagName(QStringLiteral("w:p"));
    for (int i = 0; i < paragraphs.size(); ++i) {
        QList<QDomText> texts;
        const QDomNodeList ts = paragraphs.at(i).toElement().elementsByTagName(QStringLiteral("w:t"));
        for (int j = 0; j < ts.size(); ++j) {
            // The run is the w:t's parent; the text belongs to this paragraph when that run sits
            // in it directly or inside one wrapping element.
            QDomElement t = ts.at(j).toElement();
            // Nested paragraphs (text boxes) are searched on their own.
            if (t.parentNode().parentNode() != paragraphs.at(i)
                && t.parentNode().parentNode().parentNode() != paragraphs.at(i))
                continue;
            // An empty w:t gets an empty text node, so it can still take part as a segment and
            // receive replacement text.
            if (t.firstChild().isNull())
                t.appendChild(t.ownerDocument().createTextNode(QString()));
            if (t.firstChild().isText())
                texts.append(t.firstChild().toText());
        }
        out.append(texts);
    }
}

// Each paragraph is handled on its own, so no occurrence is matched across a paragraph end. The
// DOM nodes are written back only in paragraphs where something was replaced.
int replaceInDom(QDomDocument& dom, const QString& find, const QString& replacement)
{
    QList<QList<QDomText>> paragraphs;
    collectParagraphTexts(dom.documentElement(), paragraphs);
    int count = 0;
    for (QList<QDomText>& texts : paragraphs) {
        // The node texts are copied into a list whose elements give the QString pointers that
        // replaceAcrossSegments edits.
        QList<QString> values;
        for (const QDomText& t : texts)
            values.append(t.data());
        QList<QString*> segments;
        for (QString& v : values)
            segments.append(&v);
        const int n = replaceAcrossSegments(segments, find, replacement);
        if (n == 0)
            continue;
        count += n;
        for (qsizetype i = 0; i < texts.size(); ++i) {
            texts[i].setData(values[i]);
            // Blanks at either end of a run survive only with xml:space="preserve".
            texts[i].parentNode().toElement().setAttribute(QStringLiteral("xml:space"), QStringLiteral("preserve"));
        }
    }
    return count;
}

// A paragraph whose joined text contains `text` anywhere, even across runs, has every w:t emptied
// while the elements stay. Returns the number of paragraphs blanked.
int blankInDom(QDomDocument& dom, const QString& text)
{
    QList<QList<QDomText>> paragraphs;
    collectParagraphTexts(dom.documentElement(), paragraphs);
    int count = 0;
    for (QList<QDomText>& texts : paragraphs) {
        QString joined;
        for (const QDomText& t : texts)
            joined += t.data();
        if (!joined.contains(text))
            continue;
        for (QDomText& t : texts)
            t.setData(QString());
        ++count;
    }
    return count;
}

// Height of one line of text in points: the font's own line height (about 1.15 of its size
// for the Times and Arial families) or the paragraph's "at least" spacing when larger.
double lineHeight(double fontSize, double lineSpacing) { return std::max(fontSize * 1.15, lineSpacing); }

}  // namespace

WordDocument::WordDocument() = default;
WordDocument::~WordDocument() = default;

// Each story starts with one empty paragraph, which the insertion point and hasTypedContent rely
// on.
void WordDocument::newDocument()
{
    close();
    open_ = true;
    body_ = {Paragraph{}};
    footer_ = {Paragraph{}};
}

// Expects a non-empty story. The story counts as typed when it has more than one paragraph, or its
// only paragraph has runs or line shapes.
bool WordDocument::hasTypedContent(const QList<Paragraph>& story)
{
    return story.size() > 1 || !story.first().runs.isEmpty() || !story.first().shapes.isEmpty();
}

bool WordDocument::open(const QString& path, QString* error)
{
    // open_ is set only after every part has parsed, so a failed open leaves the document closed.
    close();
    QString why;
    QMap<QString, QByteArray> parts;
    if (!readDocxParts(path, parts, &why)) {
        if (error)
            *error = why;
        return false;
    }
    auto dom = std::make_unique<QDomDocument>();
    // Parsed without namespace processing so that every declaration and prefix of the
    // template is written back exactly as it came.
    QString parseError;
    if (!dom->setContent(parts.value(QStringLiteral("word/document.xml")), &parseError)) {
        if (error)
            *error = QStringLiteral("%1: word/document.xml: %2").arg(path, parseError);
        return false;
    }
    // Every header and footer .xml part is parsed so replacements reach it too; a part that does
    // not parse fails the whole open.
    for (auto it = parts.cbegin(); it != parts.cend(); ++it) {
        const QString name = it.key();
        if (!name.startsWith(QLatin1String("word/header")) && !name.startsWith(QLatin1String("word/footer")))
            continue;
        if (!name.endsWith(QLatin1String(".xml")))
            continue;
        auto story = std::make_shared<QDomDocument>();
        if (!story->setContent(it.value())) {
            if (error)
                *error = QStringLiteral("%1: %2").arg(path, name);
            return false;
        }
        otherStories_.insert(name, story);
    }
    parts_ = parts;
    dom_ = std::move(dom);
    open_ = true;
    body_ = {Paragraph{}};
    footer_ = {Paragraph{}};
    return true;
}

// Resets every field to its starting value, saved_ included as true, so a closed document holds
// nothing unsaved.
void WordDocument::close()
{
    open_ = false;
    saved_ = true;
    body_.clear();
    footer_.clear();
    inFooter_ = false;
    para_ = run_ = 0;
    font_ = CharFormat{};
    margins_ = Margins{};
    pageWidth_ = kPageWidth;
    pageHeight_ = kPageHeight;
    pictures_.clear();
    lines_.clear();
    parts_.clear();
    dom_.reset();
    otherStories_.clear();
}

QList<WordDocument::Paragraph>& WordDocument::story() { return inFooter_ ? footer_ : body_; }
const QList<WordDocument::Paragraph>& WordDocument::story() const { return inFooter_ ? footer_ : body_; }

void WordDocument::setAlignment(Align a)
{
    story()[para_].format.alignment = a;
    changed();
}
void WordDocument::setLineSpacing(double points)
{
    story()[para_].format.lineSpacing = points;
    changed();
}
void WordDocument::setFirstLineIndent(double points)
{
    story()[para_].format.firstLineIndent = points;
    changed();
}
void WordDocument::setSpaceBefore(double points)
{
    story()[para_].format.spaceBefore = points;
    changed();
}
void WordDocument::setSpaceAfter(double points)
{
    story()[para_].format.spaceAfter = points;
    changed();
}
WordDocument::ParaFormat WordDocument::paragraphFormat() const { return story()[para_].format; }

void WordDocument::setPageMargins(double top, double bottom, double left, double right)
{
    margins_ = Margins{top, bottom, left, right};
    changed();
}

void WordDocument::setPageSize(double width, double height)
{
    pageWidth_ = width;
    pageHeight_ = height;
    changed();
}

void WordDocument::setFontName(const QString& name) { font_.fontName = name; }
void WordDocument::setFontSize(double points) { font_.size = points; }
void WordDocument::setBold(bool on) { font_.bold = on; }
void WordDocument::setItalic(bool on) { font_.italic = on; }

// The run goes in at run_ and run_ moves past it, so runs inserted one after another keep their
// order; the paragraph mark takes the run's format. A picture never merges, and neither does text
// that follows a picture.
void WordDocument::insertRun(Run run)
{
    story()[para_].mark = run.format;
    QList<Run>& runs = story()[para_].runs;
    // Text typed right after text of the same format extends that run.
    if (run.picture < 0 && run_ > 0 && runs[run_ - 1].picture < 0 && runs[run_ - 1].format == run.format) {
        runs[run_ - 1].text += run.text;
    } else {
        runs.insert(run_, std::move(run));
        ++run_;
    }
    changed();
}

// Runs from run_ onward move into a new paragraph after the current one, with the same paragraph
// format. Both marks take the current font, and the point moves to the start of the new paragraph.
void WordDocument::breakParagraph()
{
    QList<Paragraph>& s = story();
    Paragraph next;
    next.format = s[para_].format;
    next.mark = font_;
    s[para_].mark = font_;
    next.runs = s[para_].runs.mid(run_);
    s[para_].runs.remove(run_, s[para_].runs.size() - run_);
    s.insert(para_ + 1, next);
    ++para_;
    run_ = 0;
    changed();
}

// Each CR, LF or CR LF pair breaks the paragraph once: "a\r\nb" gives "a" and a new paragraph "b",
// while "a\n\nb" leaves an empty paragraph between them.
void WordDocument::typeText(const QString& text)
{
    QString piece;
    auto flush = [&] {
        if (!piece.isEmpty())
            insertRun(Run{font_, piece, -1});
        piece.clear();
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'\r' || c == u'\n') {
            flush();
            breakParagraph();
            if (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n')
                ++i;
        } else {
            piece += c;
        }
    }
    flush();
}

void WordDocument::homeKey()
{
    para_ = 0;
    run_ = 0;
}

// Puts the point after the last run of the story's last paragraph; the story must not be empty.
void WordDocument::endKey()
{
    para_ = int(story().size()) - 1;
    run_ = int(story()[para_].runs.size());
}

// We have no layout engine: the position is estimated from what was typed. Every paragraph
// before the insertion point takes its space before, its lines and its space after; a line is
// as high as its largest font (times 1.15) or the "at least" line spacing; the number of lines
// comes from the text's width at half an em per character (close for Times and Arial in
// Cyrillic and Latin text) over the width between the margins. Pictures count with their height.
double WordDocument::verticalPosition() const
{
    // Only the body is measured. From the footer, the whole body counts, including the text of its
    // last paragraph.
    const QList<Paragraph>& s = body_;
    const int upTo = inFooter_ ? int(s.size()) - 1 : para_;
    double y = margins_.top;
    const double width = textWidth();
    for (int p = 0; p <= upTo && p < s.size(); ++p) {
        const Paragraph& para = s[p];
        const bool current = p == upTo;
        double maxFont = 0, textPt = para.format.firstLineIndent, pictureHeight = 0;
        // In the current paragraph only the runs before the point add text and picture height, but
        // every run counts toward the largest font.
        const qsizetype runs = current && !inFooter_ ? run_ : para.runs.size();
        for (qsizetype r = 0; r < para.runs.size(); ++r) {
            const Run& run = para.runs[r];
            maxFont = std::max(maxFont, run.format.size);
            if (r >= runs)
                continue;
            if (run.picture >= 0)
                pictureHeight = std::max(pictureHeight, pictures_[run.picture].heightPt);
            else
                textPt += run.text.size() * run.format.size * 0.5;
        }
        // A paragraph without runs takes its height from the font of its mark.
        if (maxFont == 0)
            maxFont = para.mark.size;
        const double line = std::max(lineHeight(maxFont, para.format.lineSpacing), pictureHeight);
        // With a 450 pt text width, 100 characters at 12 pt come to 600 pt of text, which is one
        // full line; at default spacing each line is 12 × 1.15 = 13.8 pt.
        const int linesBefore = width > 0 ? int(std::floor(textPt / width)) : 0;
        y += para.format.spaceBefore;
        if (current) {
            // The point sits on the line after the full ones, so only those lines are added, not
            // the height of the line it is on.
            y += linesBefore * lineHeight(maxFont, para.format.lineSpacing);
            break;
        }
        y += line + linesBefore * lineHeight(maxFont, para.format.lineSpacing) + para.format.spaceAfter;
    }
    return y;
}

void WordDocument::addLine(double x1, double y1, double x2, double y2, double weight)
{
    lines_.append(Line{x1, y1, x2, y2, weight});
    // The current paragraph's shapes refer to the line by its index in lines_, which also makes
    // the paragraph count as typed.
    story()[para_].shapes.append(int(lines_.size()) - 1);
    changed();
}

bool WordDocument::addPicture(const QString& path, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    Picture picture;
    picture.data = file.readAll();
    QBuffer buffer(&picture.data);
    QImageReader reader(&buffer);
    // The format and size are read from the header alone; any other format, or a size that cannot
    // be read, fails without adding anything.
    const QByteArray format = reader.format();
    const QSize pixels = reader.size();
    if ((format != "png" && format != "jpeg" && format != "jpg") || !pixels.isValid()) {
        if (error)
            *error = QStringLiteral("%1: не рисунок PNG или JPEG").arg(QFileInfo(path).fileName());
        return false;
    }
    picture.extension = format == "png" ? QStringLiteral("png") : QStringLiteral("jpeg");
    // The picture's own resolution when it states one, 96 dpi otherwise, and never wider than
    // the space between the margins (as a word processor fits an inserted picture).
    QImage probe;
    double dpiX = 96, dpiY = 96;
    {
        // A second reader on a fresh buffer decodes the whole image to learn the resolution it
        // states.
        QBuffer again(&picture.data);
        QImageReader full(&again);
        if (full.read(&probe) && probe.dotsPerMeterX() > 0 && probe.dotsPerMeterY() > 0) {
            // Dots per metre times 0.0254 metres per inch gives dpi: 3780 dots per metre is about
            // 96 dpi.
            dpiX = probe.dotsPerMeterX() * 0.0254;
            dpiY = probe.dotsPerMeterY() * 0.0254;
        }
    }
    picture.widthPt = pixels.width() * 72.0 / dpiX;
    picture.heightPt = pixels.height() * 72.0 / dpiY;
    // At 96 dpi, 1200 pixels come to 900 pt; with a 450 pt text width the width becomes 450 and
    // the height is halved, so the proportions stay.
    if (picture.widthPt > textWidth()) {
        picture.heightPt *= textWidth() / picture.widthPt;
        picture.widthPt = textWidth();
    }
    pictures_.append(picture);
    insertRun(Run{font_, QString(), int(pictures_.size()) - 1});
    return true;
}

// Switching story leaves the point at the end of that story's last paragraph.
void WordDocument::seekFooter()
{
    inFooter_ = true;
    endKey();
}

void WordDocument::seekMainDocument()
{
    inFooter_ = false;
    endKey();
}

int WordDocument::replaceAll(const QString& find, const QString& replacement)
{
    int count = 0;
    // Typed runs are searched paragraph by paragraph, and picture runs are left out so they never
    // receive text.
    for (QList<Paragraph>* s : {&body_, &footer_}) {
        for (Paragraph& p : *s) {
            QList<QString*> segments;
            for (Run& r : p.runs)
                if (r.picture < 0)
                    segments.append(&r.text);
            count += replaceAcrossSegments(segments, find, replacement);
        }
    }
    // With a template, its document part and each header and footer part are searched as well.
    if (dom_) {
        count += replaceInDom(*dom_, find, replacement);
        for (auto& story : otherStories_)
            count += replaceInDom(*story, find, replacement);
    }
    if (count > 0)
        changed();
    return count;
}

int WordDocument::blankParagraphsContaining(const QString& text)
{
    // Every paragraph contains the empty text, so it would blank all of them.
    if (text.isEmpty())
        return 0;
    int count = 0;
    for (QList<Paragraph>* s : {&body_, &footer_}) {
        for (Paragraph& p : *s) {
            QString joined;
            for (const Run& r : p.runs)
                joined += r.text;
            if (!joined.contains(text))
                continue;
            // Runs stay (emptied), so the insertion point keeps its place.
            for (Run& r : p.runs)
                if (r.picture < 0)
                    r.text.clear();
            ++count;
        }
    }
    if (dom_) {
        count += blankInDom(*dom_, text);
        for (auto& story : otherStories_)
            count += blankInDom(*story, text);
    }
    if (count > 0)
        changed();
    return count;
}

bool WordDocument::saveAs(const QString& path, QString* error)
{
    if (!open_) {
        if (error)
            *error = QStringLiteral("документ не открыт");
        return false;
    }
    const QByteArray bytes = toDocx();
    if (bytes.isEmpty()) {
        if (error)
            *error = QStringLiteral("не удалось собрать документ");
        return false;
    }
    if (!core::writeFileAtomically(path, bytes, error))
        return false;
    saved_ = true;
    return true;
}

QString WordDocument::bodyText() const
{
    QStringList out;
    // Template paragraphs come first, then the typed body paragraphs; no header or footer text is
    // included.
    if (dom_) {
        QList<QList<QDomText>> paragraphs;
        collectParagraphTexts(dom_->documentElement(), paragraphs);
        for (const auto& texts : paragraphs) {
            QString line;
            for (const QDomText& t : texts)
                line += t.data();
            out.append(line);
        }
    }
    for (const Paragraph& p : body_) {
        QString line;
        for (const Run& r : p.runs)
            line += r.text;
        out.append(line);
    }
    return out.join(u'\n');
}

}  // namespace reports
