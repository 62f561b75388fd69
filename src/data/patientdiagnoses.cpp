/*
 * Reads fmain's diagnoses and code lists in single passes. New ICD-10 code lists are written with
 * an optimistic check: each UPDATE matches only while icd10s still equals the value read earlier,
 * and any miss aborts the whole batch.
 */
#include "data/patientdiagnoses.h"

#include "data/connection.h"
#include "data/dberror.h"
#include "data/storing.h"

#include <sqlite3.h>

#include <algorithm>

namespace data {

QStringList storedDiagnoses(Connection& connection)
{
    const Connection::WorkScope working(connection);
    QStringList diagnoses;
    Statement st(connection, QStringLiteral("select ds_main from fmain"));
    while (st.step())
        diagnoses.append(st.column(0).toString());
    return diagnoses;
}

QHash<qint64, StoredCodes> storedDiagnosesAndCodes(Connection& connection)
{
    const Connection::WorkScope working(connection);
    QHash<qint64, StoredCodes> patients;
    Statement st(connection, QStringLiteral("select number, ds_main, icd10s from fmain"));
    while (st.step())
        patients.insert(st.columnInt64(0), StoredCodes{st.column(1).toString(), st.column(2)});
    return patients;
}

void storeCodeLists(Connection& connection, const QList<CodeListChange>& changes,
                    const std::function<void(int done, int total)>& progress)
{
    if (changes.isEmpty())
        return;
    const Connection::WorkScope working(connection);
    // In the table's order: each page is then changed once, as by one UPDATE over the table.
    QList<CodeListChange> ordered = changes;
    // Two changes for one patient with the same `was` cannot both pass: after the first, the
    // second finds the new list and throws.
    std::sort(ordered.begin(), ordered.end(),
              [](const CodeListChange& a, const CodeListChange& b) { return a.patient < b.patient; });
    inOneTransaction(connection, [&] {
        // One statement for every patient: the list read is part of the condition.
        Statement st(connection, QStringLiteral("update fmain set icd10s = ? where number = ? and icd10s is ?"));
        int done = 0;
        for (const CodeListChange& c : std::as_const(ordered)) {
            st.reset();
            st.bind(1, c.codes);
            st.bind(2, c.patient);
            st.bind(3, c.was);
            st.step();
            // sqlite3_changes reports the rows this last UPDATE changed. Zero means the number is
            // gone or the list differs from `was`; the throw leaves the transaction, so the
            // patients already updated are not kept.
            if (sqlite3_changes(connection.handle()) == 0)
                throw DbError(QStringLiteral("Запись пациента № %1 изменена или удалена другой программой; коды МКБ "
                                             "не сохранены, повторите «Ввод кодов в базу»")
                                  .arg(c.patient));
            if (progress)
                progress(++done, int(ordered.size()));
        }
    });
}

}  // namespace data
