#pragma once
#include "platform/wordprocessor.h"
#include "record/fixture.h"

#include <QDir>

namespace reportstest {

// A practice with a program folder of its own: the shipped templates and pictures beside the
// database, a reports folder, the report lines of the shipped settings and a word processor
// that records what it was asked to show.
class ReportsTest : public recordtest::RecordTest {
protected:
    ReportsTest();

    // A patient with everything the documents print, and a diary record with pressure and pulse.
    qint64 addFullPatient(const QString& fam = QStringLiteral("Соколова"));
    QString reportsDir() const { return settings.ReportCatalog; }
    QStringList reportFiles() const { return QDir(reportsDir()).entryList(QDir::Files, QDir::Name); }

    platform::RecordingWordProcessor word;
};

}  // namespace reportstest
