#pragma once
#include <QHash>
#include <QList>
#include <QStringList>
#include <QVariant>

#include <functional>

namespace data {

class Connection;

// Every patient's main diagnosis as stored, read in one pass of the table: what an analysis
// that does not depend on the list's order needs, without reading each patient's whole row.
// Throws DbError.
QStringList storedDiagnoses(Connection& connection);

// A patient's diagnosis and ICD-10 code list (`ICD10S`) as stored.
struct StoredCodes {
    QString diagnosis;
    QVariant codes;
};
// Every patient's, by patient number, in one pass. Throws DbError.
QHash<qint64, StoredCodes> storedDiagnosesAndCodes(Connection& connection);

// A new code list for one patient, with the list it replaces.
struct CodeListChange {
    qint64 patient = 0;
    QVariant was;
    QString codes;
};
// Writes the code lists in one transaction (a savepoint inside the caller's). A patient whose
// list is no longer `was` (another program changed or deleted it) is not overwritten: DbError,
// and nothing of the lot is written.
// `progress(done, total)` is told after each patient.
void storeCodeLists(Connection& connection, const QList<CodeListChange>& changes,
                    const std::function<void(int done, int total)>& progress = {});

}  // namespace data
