#pragma once
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <optional>

namespace core {

// What happened to a patient's card or a diary record at one moment of its history.
enum class ChangeKind {
    Changed,   // some fields were edited; the event holds their earlier values
    Deleted,   // the row was deleted; the event holds it whole
    Restored,  // "Восстановить": an earlier version made current (holds the values it replaced),
               // or a deleted row brought back (holds nothing: there was no row before)
};

struct ChangeEvent {
    qint64 id = 0;
    QString changedAt;  // local time, "yyyy-mm-dd hh:mm:ss"
    ChangeKind kind = ChangeKind::Changed;
    QStringList fields;  // the fields the event holds earlier values of; empty for a whole row
    QVariantMap values;  // field -> value before the event
};

// A row's values by field name; no value when the row did not exist.
using RowState = std::optional<QVariantMap>;

// One earlier version: the row as it was just before an event.
struct Version {
    ChangeEvent event;
    RowState before;
    // The row under this number was deleted and another one stored under it without the
    // history seeing it (another program): such versions are of that other, earlier row.
    bool earlierOccupant = false;
};

// The versions of a row from its current state and its events, newest first: each event's
// earlier values laid over the version after it.
QList<Version> versionsOf(const RowState& current, const QList<ChangeEvent>& newestFirst);

// The fields whose values differ between two states, in the order of `fields`.
QStringList differingFields(const QVariantMap& a, const QVariantMap& b, const QStringList& fields);

// Values equal as the physician sees them: NULL and an empty text are the same, 5 and 5.0 too.
bool sameShownValue(const QVariant& a, const QVariant& b);

}  // namespace core
