#pragma once
#include "support/programservices.h"
#include "support/widgettest.h"

#include <QTemporaryDir>
#include <QVariant>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace recordtest {

// A fresh database made from the program's schema, the data module over it and an AppContext
// with scripted services: the record windows are driven offscreen as the physician would.
class RecordTest : public ::testing::Test, protected testsupport::ProgramServices {
protected:
    RecordTest();
    ~RecordTest() override;

    // Raw SQL on a connection of its own: set-up before the data module opens, checks after.
    void exec(const QString& sql) const;
    QList<QVariantList> rows(const QString& sql) const;
    QVariant scalar(const QString& sql) const;
    // A column of one patient row as the file holds it.
    QVariant stored(qint64 patient, const QString& column) const;

    // A patient row; `extra` holds further "column=value" SQL pieces, e.g. "sex='ж'".
    qint64 addPatient(const QString& fam, const QString& extra = {});
    qint64 addRecord(qint64 patient, const QString& date, const QString& text);

    // Connects the data module and opens its datasets (once), then makes `patient` current.
    void openData(qint64 patient = 0);
    bool ready() const { return dm->fdqMain->isOpen(); }
    // The whole full-text index at once on the data module's connection, as make-db makes it.
    void buildFullTextIndex();
    // Lets the data module's background build run to its end (the data must be open).
    void runIndexBuild();


    QTemporaryDir dir;
    QString dbPath;
};

using testsupport::child;
using testsupport::typeInto;


QString today();

}  // namespace recordtest
