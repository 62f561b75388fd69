// Serialises a WordDocument as an Office Open XML package.
#include "reports/docxpackage.h"
#include "reports/worddocument.h"

#include <QDomDocument>
#include <QXmlStreamWriter>
#include <cmath>
#include <functional>

namespace reports {

namespace {

// Prefix declarations written by startRoot on the root of every story, styles and settings part,
// so the elements inside can use any of these prefixes without declaring them again.
const char* const kNamespaces[][2] = {
    {"xmlns:w", "http://schemas.openxmlformats.org/wordprocessingml/2006/main"},
    {"xmlns:r", "http://schemas.openxmlformats.org/officeDocument/2006/relationships"},
    {"xmlns:wp", "http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing"},
    {"xmlns:a", "http://schemas.openxmlformats.org/drawingml/2006/main"},
    {"xmlns:pic", "http://schemas.openxmlformats.org/drawingml/2006/picture"},
    {"xmlns:wps", "http://schemas.microsoft.com/office/word/2010/wordprocessingShape"},
    {"xmlns:mc", "http://schemas.openxmlformats.org/markup-compatibility/2006"},
    {"xmlns:v", "urn:schemas-microsoft-com:vml"},
    {"xmlns:o", "urn:schemas-microsoft-com:office:office"},
};
// Namespace of .rels parts; the image and footer relationship types and the footer content type
// below are shared by the new-package and template paths.
const QString kRelNs = QStringLiteral("http://schemas.openxmlformats.org/package/2006/relationships");
const QString kImageRel = QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships/image");
const QString kFooterRel = QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships/footer");
const QString kFooterType = QStringLiteral("application/vnd.openxmlformats-officedocument.wordprocessingml.footer+xml");

// Points to twentieths of a point, rounded: 12 pt gives 240 and 0.5 pt gives 10.
QString twips(double points) { return QString::number(qRound(points * 20)); }
// Points to English Metric Units at 12700 per point, rounded as 64-bit: 1 pt gives 12700 and 72 pt
// gives 914400.
QString emu(double points) { return QString::number(qRound64(points * 12700)); }

// Characters XML 1.0 cannot carry (controls other than tab) are dropped, never written broken.
QString xmlSafe(const QString& text)
{
    QString out;
    out.reserve(text.size());
    // Line feeds and carriage returns are below 0x20 too, so they vanish instead of breaking
    // lines; U+FFFE and U+FFFF are excluded as XML non-characters.
    for (QChar c : text)
        if (c.unicode() >= 0x20 || c == u'\t')
            if (c.unicode() != 0xFFFE && c.unicode() != 0xFFFF)
                out += c;
    return out;
}

// Writes a run of paragraphs as WordprocessingML, resolving each run's picture index and each
// paragraph's shape indices against the document's shared picture and line lists. It holds a raw
// pointer and references only, so it must not outlive the paragraph list or the document it reads.
class StoryWriter {
public:
    // idBase offsets drawing ids so body and footer drawings get distinct docPr ids; relPrefix
    // plus a one-based picture index forms the relationship id, so prefix rIdImg and picture 0
    // give rIdImg1.
    StoryWriter(const WordDocument::Paragraph* begin, qsizetype count, const QList<WordDocument::Picture>& pictures,
                const QList<WordDocument::Line>& lines, const QString& relPrefix, int idBase)
        : paragraphs_(begin), count_(count), pictures_(pictures), lines_(lines), relPrefix_(relPrefix), idBase_(idBase)
    {}

    void write(QXmlStreamWriter& w) const
    {
        for (qsizetype i = 0; i < count_; ++i)
            writeParagraph(w, paragraphs_[i]);
    }

private:
    // The same font name fills all four script slots so Latin, complex-script and East Asian text
    // share one face; sizes are in half-points, so 10.5 pt becomes 21.
    static void writeRunProperties(QXmlStreamWriter& w, const WordDocument::CharFormat& f)
    {
        w.writeStartElement("w:rPr");
        w.writeEmptyElement("w:rFonts");
        const QString name = xmlSafe(f.fontName);
        for (const char* attr : {"w:ascii", "w:hAnsi", "w:cs", "w:eastAsia"})
            w.writeAttribute(attr, name);
        if (f.bold) {
            w.writeEmptyElement("w:b");
            w.writeEmptyElement("w:bCs");
        }
        if (f.italic) {
            w.writeEmptyElement("w:i");
            w.writeEmptyElement("w:iCs");
        }
        const QString halfPoints = QString::number(qRound(f.size * 2));
        w.writeEmptyElement("w:sz");
        w.writeAttribute("w:val", halfPoints);
        w.writeEmptyElement("w:szCs");
        w.writeAttribute("w:val", halfPoints);
        w.writeEndElement();
    }

    void writeParagraph(QXmlStreamWriter& w, const WordDocument::Paragraph& p) const
    {
        // Indexed by the alignment's integer value, so alignment must map to 0 through 3 in this
        // order.
        static const char* const kJc[] = {"left", "center", "right", "both"};
        w.writeStartElement("w:p");
        w.writeStartElement("w:pPr");
        w.writeEmptyElement("w:spacing");
        w.writeAttribute("w:before", twips(p.format.spaceBefore));
        w.writeAttribute("w:after", twips(p.format.spaceAfter));
        // A positive line spacing is a minimum line height in twips; zero or less falls back to
        // single spacing, where 240 with the auto rule means 240/240 of a line.
        if (p.format.lineSpacing > 0) {
            w.writeAttribute("w:line", twips(p.format.lineSpacing));
            w.writeAttribute("w:lineRule", "atLeast");
        } else {
            w.writeAttribute("w:line", "240");
            w.writeAttribute("w:lineRule", "auto");
        }
        w.writeEmptyElement("w:ind");
        // A negative first-line indent is written as a positive hanging indent: -14.2 pt becomes
        // hanging 284.
        if (p.format.firstLineIndent >= 0)
            w.writeAttribute("w:firstLine", twips(p.format.firstLineIndent));
        else
            w.writeAttribute("w:hanging", twips(-p.format.firstLineIndent));
        w.writeEmptyElement("w:jc");
        w.writeAttribute("w:val", kJc[int(p.format.alignment)]);
        // The paragraph mark gets its own run properties, taken from p.mark rather than from any
        // run.
        writeRunProperties(w, p.mark);
        w.writeEndElement();  // pPr
        // Line shapes are written before the text runs; being anchored to the page, their place
        // inside the paragraph does not move them.
        for (int shape : p.shapes)
            writeLine(w, shape);
        for (const WordDocument::Run& r : p.runs) {
            // A run with a non-negative picture index is written as a picture, and its text is
            // ignored.
            if (r.picture >= 0)
                writePicture(w, r);
            else
                writeText(w, r);
        }
        w.writeEndElement();  // p
    }

    static void writeText(QXmlStreamWriter& w, const WordDocument::Run& r)
    {
        w.writeStartElement("w:r");
        writeRunProperties(w, r.format);
        // Form feeds are split off before xmlSafe, which would otherwise drop them as control
        // characters; a, tab, b, form feed, c yields text a, w:tab, text b, a page break, then
        // text c.
        const QStringList pages = r.text.split(u'\f');
        for (qsizetype page = 0; page < pages.size(); ++page) {
            if (page > 0) {
                w.writeEmptyElement("w:br");
                w.writeAttribute("w:type", "page");
            }
            const QStringList pieces = xmlSafe(pages[page]).split(u'\t');
            for (qsizetype i = 0; i < pieces.size(); ++i) {
                if (i > 0)
                    w.writeEmptyElement("w:tab");
                // Empty pieces from leading, trailing or doubled tabs produce only the w:tab,
                // never an empty w:t.
                if (pieces[i].isEmpty())
                    continue;
                w.writeStartElement("w:t");
                // preserve keeps leading and trailing spaces in the text from being treated as
                // ignorable whitespace.
                w.writeAttribute("xml:space", "preserve");
                w.writeCharacters(pieces[i]);
                w.writeEndElement();
            }
        }
        w.writeEndElement();
    }

    // A shape's frame at its own origin and its preset outline.
    static void writeGeometry(QXmlStreamWriter& w, const QString& cx, const QString& cy, bool flipV, const char* preset)
    {
        w.writeStartElement("a:xfrm");
        // flipV mirrors the frame vertically; writeLine sets it for lines that rise from left to
        // right, since the line preset runs from the frame's top-left to its bottom-right.
        if (flipV)
            w.writeAttribute("flipV", "1");
        w.writeEmptyElement("a:off");
        w.writeAttribute("x", "0");
        w.writeAttribute("y", "0");
        w.writeEmptyElement("a:ext");
        w.writeAttribute("cx", cx);
        w.writeAttribute("cy", cy);
        w.writeEndElement();
        w.writeStartElement("a:prstGeom");
        w.writeAttribute("prst", preset);
        w.writeEmptyElement("a:avLst");
        w.writeEndElement();
    }

    void writePicture(QXmlStreamWriter& w, const WordDocument::Run& r) const
    {
        // r.picture must be a valid index into pictures_; the id is idBase plus the one-based
        // index, so picture 0 gets id 2 in the body (idBase 1) and 2001 in a footer (idBase 2000).
        const WordDocument::Picture& pic = pictures_[r.picture];
        const QString cx = emu(pic.widthPt), cy = emu(pic.heightPt);
        const QString id = QString::number(idBase_ + r.picture + 1);
        w.writeStartElement("w:r");
        writeRunProperties(w, r.format);
        w.writeStartElement("w:drawing");
        w.writeStartElement("wp:inline");
        for (const char* d : {"distT", "distB", "distL", "distR"})
            w.writeAttribute(d, "0");
        w.writeEmptyElement("wp:extent");
        w.writeAttribute("cx", cx);
        w.writeAttribute("cy", cy);
        w.writeEmptyElement("wp:docPr");
        w.writeAttribute("id", id);
        w.writeAttribute("name", QStringLiteral("Рисунок %1").arg(id));
        w.writeStartElement("wp:cNvGraphicFramePr");
        w.writeEmptyElement("a:graphicFrameLocks");
        w.writeAttribute("noChangeAspect", "1");
        w.writeEndElement();
        w.writeStartElement("a:graphic");
        w.writeStartElement("a:graphicData");
        w.writeAttribute("uri", "http://schemas.openxmlformats.org/drawingml/2006/picture");
        w.writeStartElement("pic:pic");
        w.writeStartElement("pic:nvPicPr");
        w.writeEmptyElement("pic:cNvPr");
        w.writeAttribute("id", id);
        // The name in cNvPr is only a label; the image itself is found through r:embed below,
        // which must match an image relationship in the .rels of the part being written.
        w.writeAttribute("name", QStringLiteral("image%1.%2").arg(r.picture + 1).arg(pic.extension));
        w.writeEmptyElement("pic:cNvPicPr");
        w.writeEndElement();
        w.writeStartElement("pic:blipFill");
        w.writeEmptyElement("a:blip");
        w.writeAttribute("r:embed", relPrefix_ + QString::number(r.picture + 1));
        w.writeStartElement("a:stretch");
        w.writeEmptyElement("a:fillRect");
        w.writeEndElement();
        w.writeEndElement();  // blipFill
        w.writeStartElement("pic:spPr");
        // The shape frame repeats the wp:extent size, so the image is stretched to exactly widthPt
        // by heightPt.
        writeGeometry(w, cx, cy, false, "rect");
        w.writeEndElement();  // spPr
        w.writeEndElement();  // pic
        w.writeEndElement();  // graphicData
        w.writeEndElement();  // graphic
        w.writeEndElement();  // inline
        w.writeEndElement();  // drawing
        w.writeEndElement();  // r
    }

    // A line shape anchored to the paragraph, placed relative to the page; the VML fallback
    // serves readers without drawing shapes.
    void writeLine(QXmlStreamWriter& w, int index) const
    {
        // index must be valid in lines_; the frame is the line's bounding box, so (30,100) to
        // (10,40) gives left 10, top 40, width 20 pt and height 60 pt, each converted to EMU.
        const WordDocument::Line& l = lines_[index];
        const double left = std::min(l.x1, l.x2), top = std::min(l.y1, l.y2);
        const QString cx = emu(std::abs(l.x2 - l.x1)), cy = emu(std::abs(l.y2 - l.y1));
        // Line ids start 500 above idBase, so they stay apart from picture ids while there are
        // fewer than 500 pictures.
        const QString id = QString::number(idBase_ + 500 + index);
        w.writeStartElement("w:r");
        w.writeStartElement("mc:AlternateContent");
        w.writeStartElement("mc:Choice");
        w.writeAttribute("Requires", "wps");
        w.writeStartElement("w:drawing");
        w.writeStartElement("wp:anchor");
        for (const char* d : {"distT", "distB", "distL", "distR"})
            w.writeAttribute(d, "0");
        w.writeAttribute("simplePos", "0");
        // Each line gets its own stacking value, later lines above earlier ones.
        w.writeAttribute("relativeHeight", QString::number(251659264 + index));
        w.writeAttribute("behindDoc", "0");
        w.writeAttribute("locked", "0");
        w.writeAttribute("layoutInCell", "1");
        w.writeAttribute("allowOverlap", "1");
        w.writeEmptyElement("wp:simplePos");
        w.writeAttribute("x", "0");
        w.writeAttribute("y", "0");
        w.writeStartElement("wp:positionH");
        // Both offsets are measured from the page edge, so the line's coordinates are page
        // positions in points.
        w.writeAttribute("relativeFrom", "page");
        w.writeTextElement("wp:posOffset", emu(left));
        w.writeEndElement();
        w.writeStartElement("wp:positionV");
        w.writeAttribute("relativeFrom", "page");
        w.writeTextElement("wp:posOffset", emu(top));
        w.writeEndElement();
        w.writeEmptyElement("wp:extent");
        w.writeAttribute("cx", cx);
        w.writeAttribute("cy", cy);
        w.writeEmptyElement("wp:effectExtent");
        for (const char* e : {"l", "t", "r", "b"})
            w.writeAttribute(e, "0");
        w.writeEmptyElement("wp:wrapNone");
        w.writeEmptyElement("wp:docPr");
        w.writeAttribute("id", id);
        w.writeAttribute("name", QStringLiteral("Линия %1").arg(id));
        w.writeEmptyElement("wp:cNvGraphicFramePr");
        w.writeStartElement("a:graphic");
        w.writeStartElement("a:graphicData");
        w.writeAttribute("uri", "http://schemas.microsoft.com/office/word/2010/wordprocessingShape");
        w.writeStartElement("wps:wsp");
        w.writeEmptyElement("wps:cNvCnPr");
        w.writeStartElement("wps:spPr");
        // The flip is set when the x and y deltas have opposite signs: (0,10) to (10,0) gives
        // (0-10)*(10-0) = -100, a line rising to the right.
        writeGeometry(w, cx, cy, (l.y2 - l.y1) * (l.x2 - l.x1) < 0, "line");
        w.writeStartElement("a:ln");
        // Solid black stroke whose width is the line weight converted to EMU.
        w.writeAttribute("w", emu(l.weight));
        w.writeStartElement("a:solidFill");
        w.writeEmptyElement("a:srgbClr");
        w.writeAttribute("val", "000000");
        w.writeEndElement();
        w.writeEndElement();  // ln
        w.writeEndElement();  // spPr
        w.writeEmptyElement("wps:bodyPr");
        w.writeEndElement();  // wsp
        w.writeEndElement();  // graphicData
        w.writeEndElement();  // graphic
        w.writeEndElement();  // anchor
        w.writeEndElement();  // drawing
        w.writeEndElement();  // Choice
        // The VML fallback takes the raw endpoints in points and needs neither the bounding box
        // nor the flip.
        w.writeStartElement("mc:Fallback");
        w.writeStartElement("w:pict");
        w.writeEmptyElement("v:line");
        w.writeAttribute("from", QStringLiteral("%1pt,%2pt").arg(l.x1).arg(l.y1));
        w.writeAttribute("to", QStringLiteral("%1pt,%2pt").arg(l.x2).arg(l.y2));
        w.writeAttribute("strokeweight", QStringLiteral("%1pt").arg(l.weight));
        w.writeAttribute("style", "position:absolute;mso-position-horizontal-relative:page;"
                                  "mso-position-vertical-relative:page;z-index:1");
        w.writeEndElement();  // pict
        w.writeEndElement();  // Fallback
        w.writeEndElement();  // AlternateContent
        w.writeEndElement();  // r
    }

    // Non-owning: paragraphs_ points into a list held elsewhere, and pictures_ and lines_ are
    // references into the document.
    const WordDocument::Paragraph* paragraphs_;
    qsizetype count_;
    const QList<WordDocument::Picture>& pictures_;
    const QList<WordDocument::Line>& lines_;
    QString relPrefix_;
    int idBase_;
};

// Writes the declaration with standalone set and opens the root carrying every prefix from
// kNamespaces; the caller closes the root and ends the document.
void startRoot(QXmlStreamWriter& w, const char* name)
{
    w.setAutoFormatting(false);
    w.writeStartDocument(QStringLiteral("1.0"), true);
    w.writeStartElement(name);
    for (const auto& ns : kNamespaces)
        w.writeAttribute(ns[0], ns[1]);
}

// Builds a small part whose root takes ns as its default namespace and lets body write the
// children; used for content types and relationship parts.
QByteArray simpleXml(const char* root, const char* ns, const std::function<void(QXmlStreamWriter&)>& body)
{
    QByteArray out;
    QXmlStreamWriter w(&out);
    w.writeStartDocument(QStringLiteral("1.0"), true);
    w.writeStartElement(root);
    w.writeDefaultNamespace(ns);
    body(w);
    w.writeEndElement();
    w.writeEndDocument();
    return out;
}

// Appends one Relationship element; the writer must already be inside a Relationships root.
void relationship(QXmlStreamWriter& w, const QString& id, const QString& type, const QString& target)
{
    w.writeEmptyElement("Relationship");
    w.writeAttribute("Id", id);
    w.writeAttribute("Type", type);
    w.writeAttribute("Target", target);
}

// Prefix of the standard relationship types; suffixes such as officeDocument, styles and settings
// are appended to it.
const char* const kWordRel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";

}  // namespace

// Assembles the package for one WordDocument by reading its members through d_: a new package when
// there is no template DOM, otherwise the template's parts with the typed content merged in.
class DocxWriter {
public:
    explicit DocxWriter(const WordDocument& d) : d_(d) {}

    QByteArray build() const
    {
        // A non-null dom_ selects the template path; either way the resulting map is zipped by
        // writeZip, which returns empty on failure.
        QMap<QString, QByteArray> parts = d_.dom_ ? templateParts() : newParts();
        return writeZip(parts);
    }

private:
    // A footer part is produced only when hasTypedContent finds typed content in the footer
    // paragraphs.
    bool hasFooter() const { return WordDocument::hasTypedContent(d_.footer_); }

    // withSection wraps the paragraphs in w:body, ends with sectPr and uses idBase 1; without it
    // the paragraphs sit directly under the root with idBase 2000, as needed for footers and for
    // the body fragment merged into templates.
    QByteArray story(const char* root, const QList<WordDocument::Paragraph>& paragraphs, const QString& relPrefix,
                     bool withSection) const
    {
        QByteArray out;
        QXmlStreamWriter w(&out);
        startRoot(w, root);
        if (withSection)
            w.writeStartElement("w:body");
        StoryWriter(paragraphs.constData(), paragraphs.size(), d_.pictures_, d_.lines_, relPrefix,
                    withSection ? 1 : 2000)
            .write(w);
        if (withSection) {
            writeSection(w);
            w.writeEndElement();
        }
        w.writeEndElement();
        w.writeEndDocument();
        return out;
    }

    void writeSection(QXmlStreamWriter& w) const
    {
        w.writeStartElement("w:sectPr");
        // rIdFooter1 must match the id newParts gives footer1.xml in document.xml.rels.
        if (hasFooter()) {
            w.writeEmptyElement("w:footerReference");
            w.writeAttribute("w:type", "default");
            w.writeAttribute("r:id", "rIdFooter1");
        }
        w.writeEmptyElement("w:pgSz");
        w.writeAttribute("w:w", twips(d_.pageWidth_));
        w.writeAttribute("w:h", twips(d_.pageHeight_));
        // Orientation is inferred: a page wider than it is tall is marked landscape, and width and
        // height are still written as given.
        if (d_.pageWidth_ > d_.pageHeight_)
            w.writeAttribute("w:orient", "landscape");
        w.writeEmptyElement("w:pgMar");
        w.writeAttribute("w:top", twips(d_.margins_.top));
        w.writeAttribute("w:right", twips(d_.margins_.right));
        w.writeAttribute("w:bottom", twips(d_.margins_.bottom));
        w.writeAttribute("w:left", twips(d_.margins_.left));
        // Header and footer distances are fixed in twips: 567 is 28.35 pt and 340 is 17 pt.
        w.writeAttribute("w:header", "567");
        w.writeAttribute("w:footer", "340");
        w.writeAttribute("w:gutter", "0");
        w.writeEndElement();
    }

    // Parts of a package built from scratch, keyed by their paths inside the zip: content types,
    // package and document relationships, the body, an optional footer with its own relationships,
    // styles and settings.
    QMap<QString, QByteArray> newParts() const
    {
        QMap<QString, QByteArray> parts;
        const bool footer = hasFooter();
        parts.insert(QStringLiteral("[Content_Types].xml"),
                     simpleXml("Types", "http://schemas.openxmlformats.org/package/2006/content-types", [&](auto& w) {
                         auto def = [&](const char* ext, const char* type) {
                             w.writeEmptyElement("Default");
                             w.writeAttribute("Extension", ext);
                             w.writeAttribute("ContentType", type);
                         };
                         auto over = [&](const char* part, const QString& type) {
                             w.writeEmptyElement("Override");
                             w.writeAttribute("PartName", part);
                             w.writeAttribute("ContentType", type);
                         };
                         def("rels", "application/vnd.openxmlformats-package.relationships+xml");
                         def("xml", "application/xml");
                         // Pictures are typed through these extension defaults, and only png and
                         // jpeg are registered here.
                         def("png", "image/png");
                         def("jpeg", "image/jpeg");
                         const QString ml = QStringLiteral("application/vnd.openxmlformats-officedocument.wordprocessingml.");
                         over("/word/document.xml", ml + "document.main+xml");
                         over("/word/styles.xml", ml + "styles+xml");
                         over("/word/settings.xml", ml + "settings+xml");
                         if (footer)
                             over("/word/footer1.xml", kFooterType);
                     }));
        parts.insert(QStringLiteral("_rels/.rels"), simpleXml("Relationships", kRelNs.toLatin1(), [](auto& w) {
                         relationship(w, "rId1", QString::fromLatin1(kWordRel) + "officeDocument", "word/document.xml");
                     }));
        parts.insert(QStringLiteral("word/_rels/document.xml.rels"),
                     simpleXml("Relationships", kRelNs.toLatin1(), [&](auto& w) {
                         relationship(w, "rIdStyles", QString::fromLatin1(kWordRel) + "styles", "styles.xml");
                         relationship(w, "rIdSettings", QString::fromLatin1(kWordRel) + "settings", "settings.xml");
                         if (footer)
                             relationship(w, "rIdFooter1", kFooterRel, "footer1.xml");
                         // Besides writing the image relationships, this inserts each image into
                         // parts; the lambda runs inside the simpleXml call, before the next
                         // insert.
                         addPictureRelationships(w, "rIdImg", parts);
                     }));
        parts.insert(QStringLiteral("word/document.xml"), story("w:document", d_.body_, "rIdImg", true));
        if (footer) {
            // Footer picture runs also use the rIdImg prefix, so the footer rels repeat the same
            // ids, and the repeated media inserts replace entries with identical bytes.
            parts.insert(QStringLiteral("word/footer1.xml"), story("w:ftr", d_.footer_, "rIdImg", false));
            // Pictures are shared; the footer's relationships name them too.
            parts.insert(QStringLiteral("word/_rels/footer1.xml.rels"),
                         simpleXml("Relationships", kRelNs.toLatin1(),
                                   [&](auto& w) { addPictureRelationships(w, "rIdImg", parts); }));
        }
        parts.insert(QStringLiteral("word/styles.xml"), stylesXml());
        parts.insert(QStringLiteral("word/settings.xml"), settingsXml());
        return parts;
    }

    void addPictureRelationships(QXmlStreamWriter& w, const QString& prefix, QMap<QString, QByteArray>& parts) const
    {
        for (qsizetype i = 0; i < d_.pictures_.size(); ++i) {
            // Media names use a one-based index and the picture's extension, so picture 0 with
            // extension png becomes media/quorvale1.png, stored under word/.
            const QString name = QStringLiteral("media/quorvale%1.%2").arg(i + 1).arg(d_.pictures_[i].extension);
            relationship(w, prefix + QString::number(i + 1), kImageRel, name);
            parts.insert(QStringLiteral("word/") + name, d_.pictures_[i].data);
        }
    }

    // Document defaults of Times New Roman at 12 pt (24 half-points), Russian language, no space
    // after and single line spacing, plus Normal as the default paragraph style.
    static QByteArray stylesXml()
    {
        QByteArray out;
        QXmlStreamWriter w(&out);
        startRoot(w, "w:styles");
        w.writeStartElement("w:docDefaults");
        w.writeStartElement("w:rPrDefault");
        w.writeStartElement("w:rPr");
        w.writeEmptyElement("w:rFonts");
        for (const char* attr : {"w:ascii", "w:hAnsi", "w:cs", "w:eastAsia"})
            w.writeAttribute(attr, "Times New Roman");
        w.writeEmptyElement("w:sz");
        w.writeAttribute("w:val", "24");
        w.writeEmptyElement("w:lang");
        w.writeAttribute("w:val", "ru-RU");
        w.writeEndElement();
        w.writeEndElement();
        w.writeStartElement("w:pPrDefault");
        w.writeStartElement("w:pPr");
        w.writeEmptyElement("w:spacing");
        w.writeAttribute("w:after", "0");
        w.writeAttribute("w:line", "240");
        w.writeAttribute("w:lineRule", "auto");
        w.writeEndElement();
        w.writeEndElement();
        w.writeEndElement();  // docDefaults
        w.writeStartElement("w:style");
        w.writeAttribute("w:type", "paragraph");
        w.writeAttribute("w:default", "1");
        w.writeAttribute("w:styleId", "Normal");
        w.writeEmptyElement("w:name");
        w.writeAttribute("w:val", "Normal");
        w.writeEndElement();
        w.writeEndElement();
        w.writeEndDocument();
        return out;
    }

    static QByteArray settingsXml()
    {
        QByteArray out;
        QXmlStreamWriter w(&out);
        startRoot(w, "w:settings");
        // Default tab stops every 708 twips, which is 35.4 pt.
        w.writeEmptyElement("w:defaultTabStop");
        w.writeAttribute("w:val", "708");
        w.writeStartElement("w:compat");
        w.writeEmptyElement("w:compatSetting");
        w.writeAttribute("w:name", "compatibilityMode");
        w.writeAttribute("w:uri", "http://schemas.microsoft.com/office/word");
        w.writeAttribute("w:val", "15");
        w.writeEndElement();
        w.writeEndElement();
        w.writeEndDocument();
        return out;
    }

    // An opened template: its own parts with the replacements made, plus what was typed after
    // opening appended at the end of its body (and a footer of ours when one was typed).
    QMap<QString, QByteArray> templateParts() const
    {
        // Starts from the template's stored parts; each DOM in otherStories_ is serialised without
        // indentation and replaces the stored part of the same name.
        QMap<QString, QByteArray> parts = d_.parts_;
        for (auto it = d_.otherStories_.cbegin(); it != d_.otherStories_.cend(); ++it)
            parts.insert(it.key(), it.value()->toByteArray(-1));
        QDomDocument doc = d_.dom_->cloneNode(true).toDocument();
        QDomElement body = doc.documentElement().firstChildElement(QStringLiteral("w:body"));
        const bool typedBody = WordDocument::hasTypedContent(d_.body_);
        const bool footer = hasFooter();
        // With nothing typed, no footer and no pictures, only document.xml is re-serialised, and
        // the relationships and content types pass through unchanged.
        if (!typedBody && !footer && d_.pictures_.isEmpty()) {
            parts.insert(QStringLiteral("word/document.xml"), doc.toByteArray(-1));
            return parts;
        }
        const QString relsName = QStringLiteral("word/_rels/document.xml.rels");
        QDomDocument rels;
        // A missing or unparsable relationships part leaves a null root, so an empty Relationships
        // root is substituted before ids are appended.
        rels.setContent(parts.value(relsName));
        if (rels.documentElement().isNull())
            rels.setContent(simpleXml("Relationships", kRelNs.toLatin1(), [](auto&) {}));
        QDomDocument types;
        types.setContent(parts.value(QStringLiteral("[Content_Types].xml")));
        auto addRel = [&](const QString& id, const QString& type, const QString& target) {
            QDomElement e = rels.createElement(QStringLiteral("Relationship"));
            e.setAttribute(QStringLiteral("Id"), id);
            e.setAttribute(QStringLiteral("Type"), type);
            e.setAttribute(QStringLiteral("Target"), target);
            rels.documentElement().appendChild(e);
        };
        // Matching ignores case, so a template's existing PNG default also covers png.
        auto hasType = [&](const QString& tag, const QString& attr, const QString& value) {
            const QDomNodeList list = types.documentElement().childNodes();
            for (int i = 0; i < list.size(); ++i) {
                const QDomElement e = list.at(i).toElement();
                if (e.tagName() == tag && e.attribute(attr).compare(value, Qt::CaseInsensitive) == 0)
                    return true;
            }
            return false;
        };
        // Template pictures use the rIdQv prefix and quorvale media names; an extension with no
        // default yet gets image/ plus the extension, for example image/png.
        for (qsizetype i = 0; i < d_.pictures_.size(); ++i) {
            const QString ext = d_.pictures_[i].extension;
            const QString name = QStringLiteral("media/quorvale%1.%2").arg(i + 1).arg(ext);
            addRel(QStringLiteral("rIdQv%1").arg(i + 1), kImageRel, name);
            parts.insert(QStringLiteral("word/") + name, d_.pictures_[i].data);
            if (!hasType(QStringLiteral("Default"), QStringLiteral("Extension"), ext)) {
                QDomElement e = types.createElement(QStringLiteral("Default"));
                e.setAttribute(QStringLiteral("Extension"), ext);
                e.setAttribute(QStringLiteral("ContentType"), QStringLiteral("image/") + ext);
                types.documentElement().appendChild(e);
            }
        }
        // A trailing body-level sectPr must stay last, so appended paragraphs are inserted before
        // it.
        const QDomElement section = body.lastChildElement().tagName() == QLatin1String("w:sectPr")
                                        ? body.lastChildElement()
                                        : QDomElement();
        if (typedBody) {
            QDomDocument fragment;
            // The typed body is written without a w:body wrapper, so the fragment root's child
            // elements are the paragraphs themselves, imported into the clone in order.
            fragment.setContent(story("w:document", d_.body_, "rIdQv", false));
            for (QDomElement p = fragment.documentElement().firstChildElement(); !p.isNull();
                 p = p.nextSiblingElement()) {
                const QDomNode imported = doc.importNode(p, true);
                if (section.isNull())
                    body.appendChild(imported);
                else
                    body.insertBefore(imported, section);
            }
        }
        if (footer) {
            // The footer gets its own part name and a rels part that repeats the rIdQv image ids,
            // so its picture runs resolve from inside the footer part.
            parts.insert(QStringLiteral("word/footerQv.xml"), story("w:ftr", d_.footer_, "rIdQv", false));
            QByteArray footerRels = simpleXml("Relationships", kRelNs.toLatin1(), [&](auto& w) {
                for (qsizetype i = 0; i < d_.pictures_.size(); ++i)
                    relationship(w, QStringLiteral("rIdQv%1").arg(i + 1), kImageRel,
                                 QStringLiteral("media/quorvale%1.%2").arg(i + 1).arg(d_.pictures_[i].extension));
            });
            parts.insert(QStringLiteral("word/_rels/footerQv.xml.rels"), footerRels);
            addRel(QStringLiteral("rIdQvFooter"), kFooterRel, QStringLiteral("footerQv.xml"));
            QDomElement o = types.createElement(QStringLiteral("Override"));
            o.setAttribute(QStringLiteral("PartName"), QStringLiteral("/word/footerQv.xml"));
            o.setAttribute(QStringLiteral("ContentType"), kFooterType);
            types.documentElement().appendChild(o);
            QDomElement sect = section;
            // When the body has no trailing sectPr, a new one is appended at the end of the body
            // to hold the footer reference.
            if (sect.isNull()) {
                sect = doc.createElement(QStringLiteral("w:sectPr"));
                body.appendChild(sect);
            }
            // Our footer takes the place of the template's default one.
            const QDomNodeList refs = sect.elementsByTagName(QStringLiteral("w:footerReference"));
            // Walking the list from the end means removing an entry cannot cause the next one to
            // be skipped.
            for (int i = refs.size() - 1; i >= 0; --i)
                if (refs.at(i).toElement().attribute(QStringLiteral("w:type")) == QLatin1String("default"))
                    sect.removeChild(refs.at(i));
            QDomElement ref = doc.createElement(QStringLiteral("w:footerReference"));
            ref.setAttribute(QStringLiteral("w:type"), QStringLiteral("default"));
            ref.setAttribute(QStringLiteral("r:id"), QStringLiteral("rIdQvFooter"));
            // The reference goes first in sectPr, where header and footer references belong in the
            // schema's element order.
            sect.insertBefore(ref, sect.firstChild());
        }
        // The three changed parts overwrite their template versions in the map.
        parts.insert(QStringLiteral("word/document.xml"), doc.toByteArray(-1));
        parts.insert(relsName, rels.toByteArray(-1));
        parts.insert(QStringLiteral("[Content_Types].xml"), types.toByteArray(-1));
        return parts;
    }

    const WordDocument& d_;
};

// A document that is not open yields an empty array, the same result as a zip failure inside
// writeZip.
QByteArray WordDocument::toDocx() const { return open_ ? DocxWriter(*this).build() : QByteArray(); }

}  // namespace reports
