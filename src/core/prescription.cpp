/*
 * Builds what the prescription window and its printed forms need: the dosage phrase and pick
 * lists, the short names, and how drug lines map onto each form's template slots. The form box
 * text gives a form kind through receptFormKind, and that kind picks the template and the slot
 * table of receptSlotLines. receptFiles splits the drug lines into as many files as the form
 * needs. For each file, receptReplacements and receptEmptySlotPlaceholders then give the
 * placeholder values and the slots to blank. The file name comes from reportBaseName, numbered
 * through nextFreeName.
 */
#include "core/prescription.h"

#include "core/dates.h"
#include "core/documentnames.h"
#include "core/reporttext.h"

#include <QLocale>
#include <QRegularExpression>

#include <algorithm>

namespace core {

const QStringList& dosagePhrases()
{
    // Built once on the first call and shared by every caller; the instruction list follows this
    // order.
    static const QStringList phrases{
        QStringLiteral("по 1/2-1 таблетке 1 раз в день."), QStringLiteral("по 1-2 таблетке 1 раз в день."),
        QStringLiteral("по 1/2-1 таблетке 2 раза в день."), QStringLiteral("по 1-2 таблетке 2 раза в день."),
        QStringLiteral("по 1/2-1 таблетке 3 раза в день."), QStringLiteral("по 1 таблетке на ночь."),
        QStringLiteral("по схеме."), QStringLiteral("при приступе 3 таблетки."),
    };
    return phrases;
}

// QStringList::value returns an empty string for an index outside the list, so index 8 gives just
// " ".
QString dosagePhrase(int index) { return QLatin1Char(' ') + dosagePhrases().value(index); }

QStringList instructionList(const QString& name, const QString& doses)
{
    QStringList list;
    if (!doses.trimmed().isEmpty())
        list << prefilledInstruction(name, doses);
    for (int i = 0; i < dosagePhrases().size(); ++i)
        list << (name.trimmed().isEmpty() ? dosagePhrases()[i] : name + QLatin1Char(' ') + dosagePhrase(i));
    return list;
}

QString prefilledInstruction(const QString& name, const QString& doses)
{
    // Here the name is used untrimmed, while the two cases below trim it; "X" with no doses gives
    // "X по 1/2-1 таблетке 1 раз в день.".
    if (doses.trimmed().isEmpty())
        return name + dosagePhrase(0);
    if (name.trimmed().isEmpty())
        return doses.trimmed();
    return name.trimmed() + QLatin1Char(' ') + doses.trimmed();
}

QString quantityFromBase(const QString& nmb)
{
    // Only the first run of digits counts: "№ 10 x 3" gives "10".
    static const QRegularExpression number(QStringLiteral("\\d+"));
    const QRegularExpressionMatch m = number.match(nmb);
    // "№ 030" is thirty; zero, or a number too long to be one, is no quantity.
    const int value = m.hasMatch() ? m.captured().toInt() : 0;
    return value > 0 ? QString::number(value) : QString();
}

const QStringList& quantityChoices()
{
    // The empty first entry lets a line have no quantity.
    static const QStringList choices{QString(),          QStringLiteral("7"),  QStringLiteral("10"),
                                     QStringLiteral("14"), QStringLiteral("20"), QStringLiteral("28"),
                                     QStringLiteral("30"), QStringLiteral("50"), QStringLiteral("100")};
    return choices;
}

const QStringList& dosageFormChoices()
{
    // The empty first entry lets a line have no dosage form.
    static const QStringList choices{QString(), QStringLiteral("tab."), QStringLiteral("caps."), QStringLiteral("amp."),
                                     QStringLiteral("flac.")};
    return choices;
}

const QStringList& receptForms()
{
    // The list position is the form kind: 0 prints six lines per file, 1 and 2 two each;
    // reordering changes the template and slot table a form gets.
    static const QStringList forms{QStringLiteral("Форма № 107-1/у (3 препарата)"),
                                   QStringLiteral("Форма № 107-1/у (1 препарат)"),
                                   QStringLiteral("Форма № 148-1/у-88 (1 препарат)")};
    return forms;
}

// indexOf gives -1 for text not in the list, which max raises to 0.
int receptFormKind(const QString& formText) { return std::max(0, int(receptForms().indexOf(formText))); }

QString receptTemplateName(const QString& formText)
{
    // Kinds 0 and 1 share one template and differ only in which of its slots they fill.
    return receptFormKind(formText) == 2 ? QStringLiteral("recept3.docx") : QStringLiteral("recept1.docx");
}

std::array<int, kReceptLines> receptSlotLines(int formKind)
{
    // Each entry is one template slot, 0-based: a line index, kSlotEmpty for a slot printed blank,
    // or kSlotUntouched for a slot the template lacks.
    switch (formKind) {
    case 1:  // one drug a sheet: the second line goes to the second sheet of the page
        return {0, kSlotEmpty, kSlotEmpty, 1, kSlotEmpty, kSlotEmpty};
    case 2:
        return {0, 1, kSlotUntouched, kSlotUntouched, kSlotUntouched, kSlotUntouched};
    default:
        // Slot n prints line n.
        return {0, 1, 2, 3, 4, 5};
    }
}

QString patientShortName(const QString& fam, const QString& name1, const QString& name2)
{
    QString text;
    if (!fam.trimmed().isEmpty())
        text += fam.trimmed() + QLatin1Char(' ');
    // Each non-blank given name adds its first character and a dot: ("Иванов", "Анна", "Петровна")
    // gives "Иванов А.П.". A surname without names keeps a trailing blank.
    for (const QString& name : {name1.trimmed(), name2.trimmed()}) {
        if (!name.isEmpty())
            text += name.front() + QLatin1Char('.');
    }
    return text;
}

QString doctorShortName(const QString& drName)
{
    // A blank name comes back as given, untrimmed.
    if (drName.trimmed().isEmpty())
        return drName;
    const QStringList words = drName.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    QString text = words.front();
    if (words.size() > 1)
        text += QLatin1Char(' ');
    // Only the second and third words give initials, so a fourth word is dropped; "Петров Сергей
    // Иванович" gives "Петров С.И.".
    for (qsizetype i = 1; i < std::min<qsizetype>(words.size(), 3); ++i)
        text += words[i].front() + QLatin1Char('.');
    return text;
}

bool hasDrug(const ReceptLine& line) { return !line.drug.trimmed().isEmpty(); }

int receptFormCapacity(int formKind)
{
    const std::array<int, kReceptLines> slotLines = receptSlotLines(formKind);
    // Counts slots that take a line: 6 for kind 0, 2 for kinds 1 and 2.
    return int(std::count_if(slotLines.begin(), slotLines.end(), [](int line) { return line >= 0; }));
}

QList<ReceptFields> receptFiles(const ReceptFields& fields, int formKind)
{
    QList<ReceptLine> drugs;
    for (const ReceptLine& line : fields.lines)
        if (hasDrug(line))
            drugs << line;
    const int capacity = receptFormCapacity(formKind);
    QList<ReceptFields> files;
    for (qsizetype first = 0; first < drugs.size(); first += capacity) {
        ReceptFields file = fields;
        // Clears all six lines of the copy, so a file never repeats drugs from the next batch.
        file.lines.fill(ReceptLine());
        for (int i = 0; i < capacity && first + i < drugs.size(); ++i)
            file.lines[i] = drugs[first + i];
        files << file;
    }
    return files;
}

QStringList receptEmptySlotPlaceholders(const ReceptFields& fields, int formKind)
{
    QStringList placeholders;
    const std::array<int, kReceptLines> sources = receptSlotLines(formKind);
    for (int slot = 0; slot < kReceptLines; ++slot) {
        const int line = sources[slot];
        // Skips slots the template lacks and slots whose line has a drug; a kSlotEmpty slot, or a
        // line without a drug, gets its four placeholders.
        if (line == kSlotUntouched || (line >= 0 && hasDrug(fields.lines[line])))
            continue;
        for (const char* part : {"Drug", "Nmb", "Form", "Sig"})
            placeholders << QStringLiteral("###%1%2&").arg(QLatin1String(part)).arg(slot + 1);
    }
    return placeholders;
}

QList<QPair<QString, QString>> receptReplacements(const ReceptFields& fields, int formKind)
{
    // The header's "###Nmb&" has no digit before "&", so it cannot match a slot's "###Nmb1&".
    QList<QPair<QString, QString>> pairs{
        {QStringLiteral("###Family&"), fields.patient},
        {QStringLiteral("###Family1&"), fields.doctor},
        {QStringLiteral("###Age&"), shownDate(fields.birthday)},
        {QStringLiteral("###Date&"), fields.date},
        {QStringLiteral("###Nmb&"), fields.cardNumber},
    };
    const std::array<int, kReceptLines> sources = receptSlotLines(formKind);
    for (int slot = 0; slot < kReceptLines; ++slot) {
        const int line = sources[slot];
        if (line == kSlotUntouched)
            continue;
        const ReceptLine blank;
        // A kSlotEmpty slot takes a default ReceptLine, so its four placeholders are replaced by
        // empty text.
        const ReceptLine& source = line >= 0 ? fields.lines[line] : blank;
        const QString n = QString::number(slot + 1);
        pairs << QPair{QStringLiteral("###Form%1&").arg(n), source.form}
              << QPair{QStringLiteral("###Nmb%1&").arg(n), source.quantity}
              << QPair{QStringLiteral("###Drug%1&").arg(n), source.drug}
              << QPair{QStringLiteral("###Sig%1&").arg(n), source.signa};
    }
    return pairs;
}

// Uses the default QLocale, the same one receptFileName passes to reportBaseName.
QString receptDate(const QDate& date) { return QLocale().toString(date, QLocale::ShortFormat); }

QString receptFileName(const QString& fam, const QDateTime& now, int cnt)
{
    return reportBaseName(fam, now.date(), now.time(), cnt, QLocale()) + QStringLiteral(" recept.docx");
}

QString nextReceptFileName(const QString& fam, const QDateTime& now, int& cnt,
                           const std::function<bool(const QString&)>& taken)
{
    // The lambda gives nextFreeName the file name for any number n, with fam and now fixed.
    return nextFreeName(cnt, [&](int n) { return receptFileName(fam, now, n); }, taken);
}

}  // namespace core
