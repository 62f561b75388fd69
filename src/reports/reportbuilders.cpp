/*
 * Builds one of three documents from a ReportData snapshot: a title page, a patient report or a
 * signature blank. There are two paths. The Word path drives a WordDocument as a cursor: font,
 * bold and alignment calls set the state that the next typeText uses. Its shared steps wordHeader
 * and wordThirdLine come first, and wordFooter comes last. The preview path fills a ReportLayout
 * with bands of positioned texts and pictures, and the Stack helper places each summary object a
 * gap below the one before it.
 */
#include "reports/reportbuilders.h"

#include "core/dates.h"
#include "core/reporttext.h"
#include "reports/worddocument.h"
#include "widgets/messageservice.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <algorithm>
#include <cmath>
#include <optional>

namespace reports {

namespace {

const QString kCrLf = QStringLiteral("\r\n");
constexpr double kPointsPerCm = 72 / 2.54;

QString blanks(int n) { return QString(n, u' '); }
QString underscores(int n) { return QString(n, u'_'); }

// The letterhead of the report and the blank: the header picture, or the first two lines
// over a thin and a thick rule.
void wordHeader(const ReportData& d, WordDocument& doc)
{
    // A header picture replaces both lines and the rules. It goes in at the document start, and
    // the cursor then moves to the end so that typing continues after it.
    if (d.graphicHeader()) {
        doc.homeKey();
        doc.addPicture(d.fileGraphTitle);
        doc.endKey();
        return;
    }
    doc.setFontName(QStringLiteral("Arial"));
    doc.setFontSize(18);
    doc.setBold(true);
    doc.typeText(d.title10);
    doc.setBold(false);
    doc.setFontSize(12);
    // Line breaks on both sides put the second line on its own paragraph under the first.
    doc.typeText(kCrLf + d.title20 + kCrLf);
    doc.endKey();
    // The rules are drawn at the rounded cursor height after the lines. For a position of 100.4,
    // they fall at 103 (width 1) and 106 (width 2), spanning x 50 to 550.
    const double y = std::round(doc.verticalPosition());
    doc.addLine(50, y + 3, 550, y + 3, 1);
    doc.addLine(50, y + 6, 550, y + 6, 2);
    doc.endKey();
}

// The third header line in small Arial, centred, on a paragraph of its own.
void wordThirdLine(const ReportData& d, WordDocument& doc, bool bold)
{
    doc.setAlignment(WordDocument::Align::Center);
    doc.setFontName(QStringLiteral("Arial"));
    doc.setFontSize(9);
    doc.setBold(bold);
    // The leading break starts the third line below the header; the trailing one ends its
    // paragraph.
    doc.typeText(kCrLf + d.title30);
    doc.typeText(kCrLf);
}

// The page footer: a rule of underscores over the two footer lines in small Arial.
void wordFooter(const ReportData& d, WordDocument& doc, int rule, bool linesLeft)
{
    // Typing now goes to the page footer. The closing seekMainDocument and homeKey put the cursor
    // back at the start of the body, so each builder calls this after all body text.
    doc.seekFooter();
    doc.setAlignment(WordDocument::Align::Center);
    doc.typeText(underscores(rule));
    // With linesLeft only the rule stays centred. The report passes false and keeps everything
    // centred; the blank passes true.
    if (linesLeft)
        doc.setAlignment(WordDocument::Align::Left);
    doc.setFontName(QStringLiteral("Arial"));
    doc.setFontSize(8);
    doc.typeText(kCrLf + kCrLf + d.foot10);
    doc.typeText(kCrLf + d.foot20);
    doc.seekMainDocument();
    doc.homeKey();
}

// Empty lines of the blank's body: as many as fill the page down to the signature, which stands
// at the foot of the page above the footer. The reserve holds the footer (rule and two lines in
// its own margin), the signature and date lines, and room for the word processor's own metrics.
int blankBodyLines(const WordDocument& doc)
{
    constexpr double kFootReserve = 140;
    // A line is taken as 1.15 times the current font size. At 12 points a line is 13.8. With a
    // page height of 842 and the cursor at 200, room is 842-140-200=502, which gives 36 lines. A
    // cursor already past the reserve gives zero, not a negative count.
    const double line = doc.font().size * 1.15;
    const double room = doc.pageHeight() - kFootReserve - doc.verticalPosition();
    return std::max(0, int(room / line));
}

void typeBold(WordDocument& doc, const QString& text)
{
    doc.setBold(true);
    doc.typeText(text);
    doc.setBold(false);
}

void typeItalicLabel(WordDocument& doc, const QString& label, const QString& text)
{
    doc.setBold(false);
    doc.setItalic(true);
    doc.typeText(label);
    doc.setItalic(false);
    doc.typeText(text);
}

ReportText text(const ReportFont& font, const QString& value, double top, double height, Qt::Alignment align,
                bool stretch = false)
{
    ReportText t;
    t.font = font;
    t.text = value;
    t.top = top;
    t.height = height;
    t.alignment = align;
    t.stretch = stretch;
    return t;
}

ReportFont font(const char* name, double size, bool bold = false, bool italic = false)
{
    return ReportFont{QString::fromLatin1(name), size, bold, italic};
}

// Page header of the report and the blank: the header picture or the first line, then the third.
void fastHeader(const ReportData& d, ReportLayout& report)
{
    // The band is 80 high. The title text fills 0 to 40, and the third line starts 5 below: at 45,
    // or at 85 after a picture.
    ReportBand& header = report.addBand(BandKind::PageHeader, 0, 80);
    double next = 40;
    if (d.graphicHeader()) {
        ReportPicture picture;
        picture.path = d.fileGraphTitle;
        header.objects.append(picture);
        next = 80;
    } else {
        header.objects.append(text(font("Arial", 18, true), d.title10, 0, 40, Qt::AlignHCenter));
    }
    header.objects.append(text(font("Arial", 10, true), d.title30, next + 5, 40, Qt::AlignHCenter));
}

void fastFooter(ReportLayout& report, int rule, const ReportData& d)
{
    ReportBand& footer = report.addBand(BandKind::PageFooter, 0, 80);
    // The rule fills 2 to 22, so the first footer line starts at 25. The second starts
    // kDefaultTextHeight plus 3 below that. The rule length comes from the caller: 98 for the
    // report, 91 for the blank.
    footer.objects.append(text(ReportFont{}, underscores(rule), 2, 20, Qt::AlignHCenter));
    const double f2 = 2 + 20 + 3;
    footer.objects.append(text(font("Arial", 10), d.foot10, f2, kDefaultTextHeight, Qt::AlignLeft, true));
    footer.objects.append(text(font("Arial", 10), d.foot20, f2 + kDefaultTextHeight + 3, kDefaultTextHeight,
                               Qt::AlignLeft, true));
}

// Stacks summary objects: each top is the previous bottom plus the gap.
class Stack {
public:
    explicit Stack(ReportBand& band) : band_(band) {}
    ReportText& add(const ReportFont& f, const QString& value, double gap, double height = kDefaultTextHeight,
                    bool stretch = true, Qt::Alignment align = Qt::AlignLeft)
    {
        // Starting from bottom 0, an item with gap 40 and height 40 sits at 40 and leaves bottom
        // 80. The next, with gap 2 and height 32, sits at 82.
        const double top = bottom_ + gap;
        band_.objects.append(text(f, value, top, height, align, stretch));
        bottom_ = top + height;
        // The reference points into band_.objects and holds only until the next append. Read what
        // is needed from it before anything else is added.
        return std::get<ReportText>(band_.objects.last());
    }
    // Lets a caller leave room for an object the Stack did not place, such as the signature
    // picture.
    void setBottom(double bottom) { bottom_ = bottom; }

private:
    ReportBand& band_;
    double bottom_ = 0;
};

}  // namespace

// Needs both the setting and a file that exists at build time. A missing picture falls back to the
// text lines without a message.
bool ReportData::graphicHeader() const { return isGraphTitle && QFileInfo(fileGraphTitle).isFile(); }

QString ReportData::templatePath() const
{
    // A relative name is joined to dir, which carries its own trailing separator.
    return QDir::isAbsolutePath(titlePage) ? titlePage : dir + titlePage;
}

bool BuildWordTitle(const ReportData& d, WordDocument& doc, widgets::MessageService& messages)
{
    const QString path = d.templatePath();
    // When the template does not open, the warning names the full path and nothing is replaced.
    if (!doc.open(path)) {
        messages.warning(QStringLiteral("Ошибка открытия файла ") + path);
        return false;
    }
    doc.homeKey();
    // Each placeholder is replaced throughout the template. The name field joins name1 and name2
    // with a space, and the address comes from city and street together.
    const std::pair<const char*, QString> fields[] = {
        {"###Number&", d.ptnmb},
        {"###Family&", d.fam},
        {"###Name&", d.name1 + u' ' + d.name2},
        {"###Contact&", d.phone},
        {"###Adress&", core::addressLine(d.city, d.adress)},
        {"###Work&", d.work},
        {"###Birthday&", core::shownDate(d.birthday)},
    };
    for (const auto& [placeholder, value] : fields)
        doc.replaceAll(QString::fromLatin1(placeholder), value);
    return true;
}

bool BuildWordReport(const ReportData& d, WordDocument& doc, widgets::MessageService& messages)
{
    doc.newDocument();
    const double margin = 1.5 * kPointsPerCm;
    doc.setPageMargins(margin, margin, margin, margin);
    doc.setLineSpacing(d.fntSize);
    doc.setAlignment(WordDocument::Align::Center);
    wordHeader(d, doc);
    wordThirdLine(d, doc, false);

    // After the header, the body switches to the font and size chosen for the report, aligned
    // left.
    doc.setFirstLineIndent(0);
    doc.setFontName(d.fntName);
    doc.setAlignment(WordDocument::Align::Left);
    doc.setFontSize(d.fntSize);
    typeBold(doc, QStringLiteral("Пациент: "));
    doc.typeText(d.fullName());
    typeBold(doc, blanks(15) + QStringLiteral("Дата рождения: "));
    doc.typeText(core::shownDate(d.birthday) + QStringLiteral(" (") + d.age + u')');
    doc.typeText(kCrLf);

    const QString icd = d.icd10.trimmed();
    // Printed only when the section is chosen and the code is not blank after trimming.
    if (d.cbxICD && !icd.isEmpty()) {
        typeBold(doc, QStringLiteral("Код МКБ: "));
        doc.typeText(QStringLiteral("  [") + icd + u']');
    }
    // Paragraph spacing is widened to 3 for the diagnosis only. It is put back to the saved values
    // before the conclusion.
    const WordDocument::ParaFormat kept = doc.paragraphFormat();
    doc.setSpaceBefore(3);
    doc.setSpaceAfter(3);
    if (d.cbxDsMain) {
        typeBold(doc, kCrLf + QStringLiteral("Диагноз: "));
        doc.typeText(d.dsMain.trimmed());
        doc.setLineSpacing(d.fntSize);
    }
    doc.setSpaceBefore(kept.spaceBefore);
    doc.setSpaceAfter(kept.spaceAfter);
    if (d.cbxRecomend) {
        typeBold(doc, kCrLf + kCrLf + QStringLiteral("Заключение: "));
        doc.typeText(kCrLf + d.conclusion + kCrLf);
    }
    // The previous treatment is printed only when chosen and not blank; it is italic-labelled like
    // the measurements.
    if (d.cbxCure && !d.cure.trimmed().isEmpty()) {
        typeItalicLabel(doc, QStringLiteral("Лечение предыдущее: "), d.cure);
        doc.typeText(kCrLf);
    }
    const QString weight = d.weight.trimmed(), height = d.height.trimmed();
    if (d.cbxWeight && !weight.isEmpty() && !height.isEmpty()) {
        // The stored index when there is one; otherwise worked out, and the line left out when
        // weight or height is no number (rather than print "inf" or "nan").
        std::optional<QString> bmi = d.bmi.trimmed();
        if (bmi->isEmpty())
            bmi = core::bmiText(weight, height, QLocale());
        if (bmi) {
            typeItalicLabel(doc, QStringLiteral("Антропометрия: "),
                            QStringLiteral("масса тела=") + weight + QStringLiteral(" кг, рост=") + height +
                                QStringLiteral(" см, ИМТ=") + *bmi + QStringLiteral(" кг/м2"));
            doc.typeText(kCrLf);
        }
    }
    const QString p1 = d.p1.trimmed(), p2 = d.p2.trimmed(), p3 = d.p3.trimmed();
    // All three readings are needed. With no current diary row, reportData leaves them empty and
    // the line is left out.
    if (d.cbxBP && !p1.isEmpty() && !p2.isEmpty() && !p3.isEmpty()) {
        typeItalicLabel(doc, QStringLiteral("На приеме: "),
                        QStringLiteral("АД=") + p1 + u'/' + p2 + QStringLiteral(" мм рт. ст., ЧСС=") + p3 +
                            QStringLiteral("/мин"));
        doc.typeText(kCrLf + kCrLf);
    }

    doc.setFontSize(d.fntSize);
    // With a signature picture, the title, picture and name share one line and the date follows. A
    // missing file or a failed insert only warns; the name and date are still typed.
    if (d.signaturePicture()) {
        doc.typeText(d.drTitle + QStringLiteral(":  "));
        doc.setAlignment(WordDocument::Align::Left);
        if (!QFileInfo(d.signaturePath()).isFile() || !doc.addPicture(d.signaturePath()))
            messages.warning(QStringLiteral("Ошибка открытия файла: ") + d.edGraphPic);
        doc.typeText(blanks(3) + d.drName + kCrLf + d.dateTime);
    } else {
        // Without a picture, 34 spaces separate the title from the name, and the leading break
        // starts the signature on a new line.
        doc.typeText(kCrLf + d.drTitle + u':' + blanks(34) + d.drName);
        doc.setAlignment(WordDocument::Align::Left);
        doc.typeText(kCrLf + d.dateTime + kCrLf);
    }

    // The footer goes last, because wordFooter leaves the cursor at the top of the body.
    wordFooter(d, doc, 76, false);
    return true;
}

bool BuildWordBlank(const ReportData& d, WordDocument& doc, widgets::MessageService&)
{
    doc.newDocument();
    doc.setAlignment(WordDocument::Align::Center);
    doc.setPageMargins(40, 40, 40, 40);
    wordHeader(d, doc);
    wordThirdLine(d, doc, true);
    // Pushes the signature down to the foot of the page; when the header already fills the room,
    // no breaks are typed.
    for (int i = blankBodyLines(doc); i > 0; --i)
        doc.typeText(kCrLf);

    doc.setAlignment(WordDocument::Align::Left);
    doc.setBold(false);
    // A 21-underscore line is left for a handwritten signature between the title and the name.
    doc.typeText(d.drTitle + QStringLiteral(": ") + underscores(21) + u' ' + d.drName);
    doc.typeText(kCrLf + d.date + kCrLf);

    wordFooter(d, doc, 66, true);
    return true;
}

void BuildFastTitle(const ReportData& d, ReportLayout& report)
{
    report.clear();
    ReportBand& header = report.addBand(BandKind::PageHeader, 0, 100);
    header.objects.append(text(font("Times New Roman", 8), QStringLiteral("Форма № 025/у"), 0, 14, Qt::AlignRight));
    header.objects.append(text(font("Times New Roman", 14), d.title20, 14 + 8, 26, Qt::AlignHCenter));
    header.objects.append(text(font("Times New Roman", 20, true), d.title10, 14 + 8 + 26 + 8, 36, Qt::AlignHCenter));

    ReportBand& summary = report.addBand(BandKind::ReportSummary, 150, 1400, true);
    Stack s(summary);
    const auto tnr = [](double size, bool bold = false, bool italic = false) {
        return font("Times New Roman", size, bold, italic);
    };
    // Every item here has stretch false and fixed heights, so each top follows from the gaps and
    // heights alone.
    s.add(tnr(22, true), QStringLiteral("Медицинская карта"), 40, 40, false, Qt::AlignHCenter);
    s.add(tnr(18, true), QStringLiteral("амбулаторного больного №") + d.ptnmb, 2, 32, false, Qt::AlignHCenter);
    s.add(tnr(16), QStringLiteral("Пол: М Ж"), 24, 26, false);
    s.add(tnr(16), QStringLiteral("1. Фамилия: ") + d.fam, 20, 30, false);
    s.add(tnr(16), QStringLiteral("2. Имя, отчество: ") + d.name1 + u' ' + d.name2, 10, 30, false);
    s.add(tnr(16), QStringLiteral("3. Дата рождения: ") + core::shownDate(d.birthday), 10, 30, false);
    s.add(tnr(16), QStringLiteral("4. Контакты: ") + d.phone, 10, 30, false);
    s.add(tnr(16), QStringLiteral("5. Адрес: ") + core::addressLine(d.city, d.adress), 10, 30, false);
    s.add(tnr(16), QStringLiteral("6. Место работы: ") + d.work, 10, 30, false);
    s.add(tnr(16, true), QStringLiteral("Сигнальные отметки"), 60, 28, false);
    s.add(tnr(14), QStringLiteral("АЛЛЕРГИЯ ") + underscores(62), 12, 26, false);
    s.add(tnr(14), QStringLiteral("САХАРНЫЙ ДИАБЕТ") + underscores(53), 12, 26, false);
    s.add(tnr(14), QStringLiteral("ИНФЕКЦИОННЫЕ БОЛЕЗНИ") + underscores(46), 12, 26, false);
    s.add(tnr(14, false, true),
          QStringLiteral("Сведения о состоянии здоровья доверяю:") + underscores(31) + QStringLiteral(" (Ф.И.О.)"), 60,
          26, false);
    s.add(tnr(14, false, true), QStringLiteral("Подпись:") + underscores(27), 12, 26, false);
    s.add(tnr(14, false, true), QStringLiteral("Добровольное информированное согласие пациента"), 40, 26, false);
    s.add(tnr(14, false, true), QStringLiteral("на медицинское вмешательство получено"), 2, 26, false);
    s.add(tnr(14, false, true), QStringLiteral("Подпись:") + underscores(27), 12, 26, false);
}

void BuildFastReport(const ReportData& d, ReportLayout& report)
{
    report.clear();
    fastHeader(d, report);
    ReportBand& summary = report.addBand(BandKind::ReportSummary, 85, 1400, true);
    Stack s(summary);
    const ReportFont tnr = font("Times New Roman", 12);
    const ReportFont tnrBold = font("Times New Roman", 12, true);
    // A section that is not chosen still gets its gap and a row, holding an empty text, instead of
    // being skipped.
    s.add(tnrBold, QStringLiteral("Пациент: ") + d.fullName(), 60, 20, false);
    s.add(tnr, QStringLiteral("День рождения: ") + core::shownDate(d.birthday) + QStringLiteral(" (") + d.age + u')', 5);
    const QString icd = d.icd10.trimmed();
    s.add(tnr, d.cbxICD && !icd.isEmpty() ? QStringLiteral("Код МКБ: ") + icd : QString(), 5);
    s.add(tnrBold, d.cbxDsMain ? QStringLiteral("Диагноз") : QString(), 10);
    s.add(tnr, d.cbxDsMain ? d.dsMain : QString(), 3);
    s.add(tnrBold, d.cbxRecomend ? QStringLiteral("Заключение") : QString(), 20);
    s.add(tnr, d.cbxRecomend ? d.conclusion : QString(), 3);
    s.add(tnr, d.cbxCure && !d.cure.trimmed().isEmpty() ? QStringLiteral("Лечение предыдущее: ") + d.cure : QString(), 20);
    const QString p1 = d.p1.trimmed(), p2 = d.p2.trimmed(), p3 = d.p3.trimmed();
    s.add(tnr,
          d.cbxBP && !p1.isEmpty() && !p2.isEmpty() && !p3.isEmpty()
              ? QStringLiteral("На приеме: АД=") + p1 + u'/' + p2 + QStringLiteral(" мм рт. ст., ЧСС=") + p3 +
                    QStringLiteral("/мин")
              : QString(),
          5);
    const QString weight = d.weight.trimmed(), height = d.height.trimmed();
    s.add(tnr,
          d.cbxWeight && !weight.isEmpty() && !height.isEmpty()
              ? QStringLiteral("Масса тела=") + weight + QStringLiteral(" кг, рост=") + height + QStringLiteral(" см")
              : QString(),
          5);
    // The top is copied at once, before the picture append can move the Stack's object.
    const ReportText& sign = s.add(tnr, d.drTitle + u':' + blanks(38) + d.drName, 40, 20, false);
    const double signTop = sign.top;
    // The picture is added only when its file exists, 20 below the signature text and 120 from the
    // left. The Stack does not place it.
    if (d.signaturePicture() && QFileInfo(d.signaturePath()).isFile()) {
        ReportPicture picture;
        picture.path = d.signaturePath();
        picture.top = signTop + 20;
        picture.left = 120;
        summary.objects.append(picture);
    }
    // The date goes 30 below the signature top when a picture is chosen, even if its file is
    // missing, and 40 below otherwise.
    if (d.signaturePicture())
        s.setBottom(signTop + 30);
    else
        s.setBottom(signTop + 20 + 20);
    s.add(font("Times New Roman", 11), d.dateTime, 0, 20, false);
    fastFooter(report, 98, d);
}

void BuildFastBlank(const ReportData& d, ReportLayout& report)
{
    report.clear();
    fastHeader(d, report);
    ReportBand& summary = report.addBand(BandKind::ReportSummary, 85, 1400, true);
    // With a signature picture chosen, only the title is printed and no picture is placed.
    // Otherwise the line holds the title, 16 underscores and the name.
    const QString signature = d.signaturePicture()
                                  ? d.drTitle
                                  : d.drTitle + QStringLiteral(": ") + underscores(16) + u' ' + d.drName;
    // Fixed tops: the signature at 800 and the date 40 below, at 840.
    summary.objects.append(text(font("Arial", 11), signature, 800, 20, Qt::AlignLeft));
    summary.objects.append(text(font("Arial", 10), d.date, 800 + 20 + 20, 30, Qt::AlignLeft));
    fastFooter(report, 91, d);
}

}  // namespace reports
