#pragma once
#include <QDate>
#include <QString>

#include <optional>

namespace core {

// Dates are stored in the database as "yyyy-mm-dd" text and compared as text.
inline constexpr const char* kStoredDateFormat = "yyyy-MM-dd";
// Reports and the settings file write dates as "dd.mm.yyyy".
inline constexpr const char* kPrintedDateFormat = "dd.MM.yyyy";
// Edit mask of every date field: the date typed as it is read, "dd.mm.yyyy". Digits are
// optional in the mask so that leaving a half-filled field is reported and can be refused with
// a message.
inline constexpr const char* kDateInputMask = "00.00.0000;_";

QString toStoredDate(const QDate& date);
QString toPrintedDate(const QDate& date);
// Strict parse: only a real calendar date in the exact form gives a valid QDate.
QDate fromStoredDate(const QString& text);
QDate fromPrintedDate(const QString& text);
// A stored date as the physician reads it, "dd.mm.yyyy". A blank one reads as nothing; a text
// that is no stored date is shown as it is, so nothing the file holds is hidden or garbled.
QString shownDate(const QString& stored);
// A date typed as it is read ("dd.mm.yyyy") in its stored form; empty for a blank entry (an
// empty mask), nothing for a text that is no real date.
std::optional<QString> storedFromShown(const QString& typed);
// The message for a typed date that is no real date.
QString invalidDateMessage(const QString& typed);

// True when the text has no digits at all (an empty mask "____-__-__" counts as blank).
bool isBlankDate(const QString& text);

// Completed years between a birth date and a reference date; negative for a future birth.
int AgeInYears(const QDate& birth, const QDate& reference);

// Whole days between two dates, in either order.
qint64 daysBetween(const QDate& a, const QDate& b);

}  // namespace core
