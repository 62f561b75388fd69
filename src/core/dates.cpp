/*
 * Converts dates between the stored "yyyy-MM-dd" text, the printed "dd.MM.yyyy" form and QDate. It
 * also turns what is typed into a date field into its stored form or a refusal. Stored and typed
 * text must first match a fixed-width pattern before QDate parses them, while printed dates from
 * the settings file may have one-digit days and months. Completed years and unsigned day counts
 * work on QDate directly.
 */
#include "core/dates.h"

#include <QRegularExpression>

namespace core {

// An invalid date gives an empty string rather than a partly formatted one.
QString toStoredDate(const QDate& date) { return date.isValid() ? date.toString(kStoredDateFormat) : QString(); }

QString toPrintedDate(const QDate& date) { return date.isValid() ? date.toString(kPrintedDateFormat) : QString(); }

// QDate::fromString alone accepts single digits and blanks; the stored forms are fixed-width.
static QDate parseStrict(const QString& text, const QRegularExpression& shape, const char* format)
{
    const QString trimmed = text.trimmed();
    // The pattern is matched against the trimmed text, so blanks around the date are allowed but
    // blanks inside it are not.
    if (!shape.match(trimmed).hasMatch())
        return {};
    return QDate::fromString(trimmed, QString::fromLatin1(format));
}

QDate fromStoredDate(const QString& text)
{
    static const QRegularExpression shape(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
    return parseStrict(text, shape, kStoredDateFormat);
}

QDate fromPrintedDate(const QString& text)
{
    // The settings file is edited by hand, so "1.2.2023" counts as well as "01.02.2023".
    static const QRegularExpression shape(QStringLiteral("^(\\d{1,2})\\.(\\d{1,2})\\.(\\d{4})$"));
    const QRegularExpressionMatch m = shape.match(text.trimmed());
    if (!m.hasMatch())
        return {};
    // An impossible day such as "31.02.2023" gives an invalid QDate here, and a null QDate is
    // returned.
    const QDate date(m.captured(3).toInt(), m.captured(2).toInt(), m.captured(1).toInt());
    return date.isValid() ? date : QDate();
}

QString shownDate(const QString& stored)
{
    const QDate date = fromStoredDate(stored);
    if (date.isValid())
        return toPrintedDate(date);
    // An empty mask ("____-__-__") is no text of its own.
    static const QRegularExpression maskOnly(QStringLiteral("^[-_.\\s]*$"));
    // A text that is no stored date, e.g. "2024-13-01", comes back trimmed so the user still sees
    // it.
    return maskOnly.match(stored).hasMatch() ? QString() : stored.trimmed();
}

std::optional<QString> storedFromShown(const QString& typed)
{
    // An entry without a single digit, such as the untouched mask "__.__.____", stores as an empty
    // string instead of failing.
    if (isBlankDate(typed))
        return QString();
    // Unlike fromPrintedDate, two digits are required here, so a half-filled mask like
    // "1_.02.2024" gives nullopt.
    static const QRegularExpression shape(QStringLiteral("^\\d{2}\\.\\d{2}\\.\\d{4}$"));
    const QDate date = parseStrict(typed, shape, kPrintedDateFormat);
    if (!date.isValid())
        return std::nullopt;
    return toStoredDate(date);
}

QString invalidDateMessage(const QString& typed)
{
    return QStringLiteral("«%1» не является правильной датой. Введите дату в виде ДД.ММ.ГГГГ, например 21.04.2024.")
        .arg(typed);
}

bool isBlankDate(const QString& text)
{
    for (const QChar c : text)
        if (c.isDigit())
            return false;
    return true;
}

int AgeInYears(const QDate& birth, const QDate& reference)
{
    // Example: birth 2000-05-20 and reference 2024-05-19 give 24, less one because the birthday is
    // not reached yet, so 23.
    int years = reference.year() - birth.year();
    if (birth.month() > reference.month() || (birth.month() == reference.month() && birth.day() > reference.day()))
        --years;
    return years;
}

qint64 daysBetween(const QDate& a, const QDate& b)
{
    const qint64 d = a.daysTo(b);
    // The sign is dropped, so the order of the two dates does not matter.
    return d < 0 ? -d : d;
}

}  // namespace core
