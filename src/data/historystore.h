#pragma once
#include "core/versionhistory.h"

#include <QList>
#include <QString>
#include <QVariantMap>

namespace data {

class Connection;

enum class HistoryTable { Patients, Records };

// An older file gets the history tables and triggers on its first open, in one transaction;
// false when they were there already or the file is open for reading only. Throws DbError.
bool ensureChangeHistory(Connection& connection);

// A patient or a diary record deleted and not brought back.
struct DeletedRow {
    qint64 deletion = 0;  // the history row of the deletion
    qint64 key = 0;       // the patient's number or the record's number1
    QString deletedAt;    // local time, "yyyy-mm-dd hh:mm:ss"
    QVariantMap values;   // the row as it was
    int records = 0;      // a patient's diary records deleted with them
    bool numberTaken = false;  // another row has the number now
};

// Reads the history the triggers keep (see changehistory.h) and restores from it. Every restore
// is one transaction: all of it is in the file when it returns, or nothing is; a refusal or a
// failure throws DbError with the reason for the physician.
class ChangeHistory {
public:
    explicit ChangeHistory(Connection& connection) : connection_(connection) {}

    // The row as stored now; no value when there is none.
    core::RowState current(HistoryTable table, qint64 key) const;
    // Its history, newest first.
    QList<core::ChangeEvent> events(HistoryTable table, qint64 key) const;
    // Patients deleted and not brought back, newest deletion first.
    QList<DeletedRow> deletedPatients() const;
    // A patient's diary records deleted and not brought back, newest deletion first.
    QList<DeletedRow> deletedRecordsOf(qint64 patient) const;

    // Makes `version` the current values of the row (the columns the history keeps); the
    // change is kept in the history as a restore. False when the row holds them already.
    bool restoreVersion(HistoryTable table, qint64 key, const QVariantMap& version);
    // Brings a deleted diary record back under its own number.
    void restoreDeletedRecord(qint64 deletion);
    // Brings a deleted patient back under its own number with every diary record deleted with
    // them, also under their numbers; returns the patient's number.
    qint64 restoreDeletedPatient(qint64 deletion);

private:
    Connection& connection_;
};

}  // namespace data
