#pragma once
#include <QDate>
#include <QLocale>
#include <QString>
#include <QTime>
#include <optional>

namespace core {

// A piece of a file name made from what the physician typed (a surname): characters that a
// file name cannot hold, or that would lead out of the folder, become "_".
QString safeFileNamePart(const QString& text);

// Base name of a report file: surname, today's short date, time "hh-mm" and the build number.
QString reportBaseName(const QString& fam, const QDate& today, const QTime& now, int cnt, const QLocale& locale);

// The patient's address as printed: town and street joined by ", ", a blank part left out.
QString addressLine(const QString& city, const QString& adress);

// Body mass index from weight (kg) and height (cm) typed as text, rounded to hundredths (a half
// to the even neighbour), with the locale's decimal separator and no trailing zeros; nothing
// when either is not a number or the height is not above 0.
std::optional<QString> bmiText(const QString& weight, const QString& height, const QLocale& locale);

// The date and time line of the reports: short date, two blanks, hours and minutes.
QString reportDateTimeLine(const QDateTime& moment, const QLocale& locale);

}  // namespace core
