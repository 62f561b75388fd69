#pragma once
#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <memory>

class QDomDocument;

namespace reports {

// A word-processor document written as Office Open XML (.docx): what the report, prescription
// and text-export code needs of a word processor. It works like a typist at an insertion point:
// the paragraph format and the font set now apply to what is typed next, CR LF starts a
// paragraph that inherits the current paragraph's format. Either a new document (everything
// typed is ours) or an opened template (its own XML kept untouched except for replacements and
// what is typed at its end).
class WordDocument {
public:
    enum class Align { Left = 0, Center = 1, Right = 2, Justify = 3 };

    struct CharFormat {
        QString fontName = QStringLiteral("Times New Roman");
        double size = 12;
        bool bold = false;
        bool italic = false;
        bool operator==(const CharFormat&) const = default;
    };
    struct ParaFormat {
        Align alignment = Align::Left;
        double lineSpacing = 0;  // points, at least; 0 = single line
        double firstLineIndent = 0;
        double spaceBefore = 0;
        double spaceAfter = 0;
    };

    WordDocument();
    ~WordDocument();
    WordDocument(const WordDocument&) = delete;
    WordDocument& operator=(const WordDocument&) = delete;

    // A new empty A4 document; counts as saved until something changes it.
    void newDocument();
    // Opens a .docx (a template). On failure the document is closed and `error` says why.
    bool open(const QString& path, QString* error = nullptr);
    bool isOpen() const { return open_; }
    bool isTemplate() const { return dom_ != nullptr; }
    // Releases the document without saving.
    void close();

    // Paragraph format of the paragraph at the insertion point and of those typed after it.
    void setAlignment(Align a);
    void setLineSpacing(double points);
    void setFirstLineIndent(double points);
    void setSpaceBefore(double points);
    void setSpaceAfter(double points);
    ParaFormat paragraphFormat() const;

    // Page margins in points.
    void setPageMargins(double top, double bottom, double left, double right);
    // Paper size in points (A4 portrait until set); wider than high prints in landscape.
    void setPageSize(double width, double height);
    double pageWidth() const { return pageWidth_; }
    double pageHeight() const { return pageHeight_; }

    // Character format of the text typed next.
    void setFontName(const QString& name);
    void setFontSize(double points);
    void setBold(bool on);
    void setItalic(bool on);
    const CharFormat& font() const { return font_; }

    // Types text at the insertion point; CR LF (or a lone CR or LF) starts a new paragraph, a
    // form feed (character 12) starts a new page.
    void typeText(const QString& text);
    // Insertion point at the start / end of the current story (the body or the footer).
    void homeKey();
    void endKey();
    // Vertical position of the insertion point from the top of the page, in points.
    double verticalPosition() const;

    // A straight line drawn on the page, coordinates from the page's top-left corner, in points.
    void addLine(double x1, double y1, double x2, double y2, double weight);
    // An inline picture (PNG or JPEG) at the insertion point; false with the reason when the
    // file cannot be read as a picture.
    bool addPicture(const QString& path, QString* error = nullptr);

    // Insertion point into the page footer (at its end) and back to the body (at its end).
    void seekFooter();
    void seekMainDocument();

    // Replaces every occurrence in the body, headers and footers, also where the document
    // stores the text split over several runs. Returns how many were replaced.
    int replaceAll(const QString& find, const QString& replacement);

    // Empties the text of every paragraph that holds `text`, keeping the paragraph itself (and
    // so the page's layout). Returns how many paragraphs were emptied.
    int blankParagraphsContaining(const QString& text);

    // True when nothing changed since the document was created, opened or saved.
    bool saved() const { return saved_; }
    // Writes the document to `path` through a temporary file in the same folder: on any
    // failure the old file at `path` stays as it was.
    bool saveAs(const QString& path, QString* error = nullptr);
    // The package bytes as saveAs would write them.
    QByteArray toDocx() const;

    // Plain text of the body, paragraphs joined by "\n" (for tests and diagnostics).
    QString bodyText() const;

    // Page geometry used by the layout estimate (A4).
    static constexpr double kPageWidth = 595.3;
    static constexpr double kPageHeight = 841.9;

    struct Run {
        CharFormat format;
        QString text;
        int picture = -1;  // index into pictures_, or -1 for text
    };
    struct Paragraph {
        ParaFormat format;
        QList<Run> runs;
        QList<int> shapes;  // lines anchored to this paragraph
        CharFormat mark;    // format of the paragraph mark: the height of an empty paragraph
    };
    struct Picture {
        QByteArray data;
        QString extension;  // "png" or "jpeg"
        double widthPt = 0;
        double heightPt = 0;
    };
    struct Line {
        double x1, y1, x2, y2, weight;
    };
    struct Margins {
        double top = 72, bottom = 72, left = 85.05, right = 42.55;
    };

private:
    QList<Paragraph>& story();
    const QList<Paragraph>& story() const;
    void changed() { saved_ = false; }
    void insertRun(Run run);
    void breakParagraph();
    static bool hasTypedContent(const QList<Paragraph>& story);
    double textWidth() const { return pageWidth_ - margins_.left - margins_.right; }

    bool open_ = false;
    bool saved_ = true;
    QList<Paragraph> body_;
    QList<Paragraph> footer_;
    bool inFooter_ = false;
    int para_ = 0;  // insertion point: paragraph of the current story
    int run_ = 0;   // and the run index before which text is inserted
    CharFormat font_;
    Margins margins_;
    double pageWidth_ = kPageWidth;
    double pageHeight_ = kPageHeight;
    QList<Picture> pictures_;
    QList<Line> lines_;
    // An opened template: its parts as read, the body parsed for replacements.
    QMap<QString, QByteArray> parts_;
    std::unique_ptr<QDomDocument> dom_;
    QMap<QString, std::shared_ptr<QDomDocument>> otherStories_;  // headers and footers

    friend class DocxWriter;
};

}  // namespace reports
