#pragma once
#include <QDate>
#include <QString>

namespace core {

// Dates are stored in the database as "yyyy-mm-dd" text and compared as text.
inline constexpr const char* kStoredDateFormat = "yyyy-MM-dd";
// Reports and the settings file write dates as "dd.mm.yyyy".
inline constexpr const char* kPrintedDateFormat = "dd.MM.yyyy";
// Edit mask of every date field: ten characters, dashes stored. Digits are optional in the mask
// so that leaving a half-filled field is reported and can be refused with a message.
inline constexpr const char* kDateInputMask = "0000-00-00;_";

QString toStoredDate(const QDate& date);
QString toPrintedDate(const QDate& date);
// Strict parse: only a real calendar date in the exact form gives a valid QDate.
QDate fromStoredDate(const QString& text);
QDate fromPrintedDate(const QString& text);
// True when the text has no digits at all (an empty mask "____-__-__" counts as blank).
bool isBlankDate(const QString& text);

// Completed years between a birth date and a reference date; negative for a future birth.
int AgeInYears(const QDate& birth, const QDate& reference);

// Whole days between two dates, in either order.
qint64 daysBetween(const QDate& a, const QDate& b);

}  // namespace core
