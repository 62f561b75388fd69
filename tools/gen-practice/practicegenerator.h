#pragma once
#include "medicaltext.h"
#include "sqlitefile.h"

#include <QRandomGenerator>
#include <QDate>
#include <QStringList>

namespace dbtools {

// Fills a database made from the schema with a synthetic but realistic practice: Russian
// patients with diagnoses taken from the `icd` dictionary and a diary whose records come in
// date order across all patients, the way a real practice grows.
class PracticeGenerator {
public:
    PracticeGenerator(SqliteFile& db, quint32 seed, QDate today);

    // Adds `patients` patients and `records` diary records (at least one per patient, so
    // records is raised to patients when smaller). One transaction.
    void generate(int patients, qint64 records);

private:
    struct Disease {
        QString text;
        QString code;
    };
    struct Patient {
        qint64 number = 0;
        QDate since;
    };

    void loadDictionary();
    Patient addPatient(class Statement& insert);
    void addRecords(const QList<Patient>& patients, qint64 records);
    QString diagnosis(QStringList& codes);
    // Whole sentences, a third from `pool`, the rest made by `made`.
    QString prose(int minChars, int maxChars, const QStringList& pool, QString (MedicalText::*made)());
    QString pick(const QStringList& list);
    int between(int low, int high);  // inclusive
    double around(double mean, double spread, int decimals);

    SqliteFile& db_;
    QRandomGenerator random_;
    MedicalText text_{random_};
    QDate today_;
    QDate opened_;
    QList<Disease> diseases_;
    QStringList drugs_;
};

}  // namespace dbtools
