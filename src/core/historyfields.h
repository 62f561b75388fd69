#pragma once
#include <QString>
#include <QVariant>

namespace core {

// How the history windows name and show the stored columns of a patient's card (fmain) and of
// a diary record (fdata).

QString patientFieldCaption(const QString& column);
QString recordFieldCaption(const QString& column);

// A stored value as the physician reads it: dates as dd.mm.yyyy, record kinds and marks by name.
QString shownFieldValue(const QString& column, const QVariant& value);

// A stored local time "yyyy-mm-dd hh:mm:ss" as "dd.mm.yyyy hh:mm:ss".
QString shownStamp(const QString& stored);

}  // namespace core
