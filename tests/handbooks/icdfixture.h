#pragma once
#include "support/programservices.h"
#include "support/widgettest.h"

#include <QTemporaryDir>
#include <QVariant>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace icdtest {

// A fresh database of the program's schema holding a small piece of both classifications, the
// data module over it and an AppContext with scripted services.
class HandbookTest : public ::testing::Test, protected testsupport::ProgramServices {
protected:
    HandbookTest();
    ~HandbookTest() override;

    void exec(const QString& sql) const;
    QVariant scalar(const QString& sql) const;
    qint64 addPatient(const QString& fam, const QString& diagnosis, const QString& codes = {});

    // Connects the data module and opens its datasets.
    void openData();

    QTemporaryDir dir;
    QString dbPath;
};

using testsupport::child;
using testsupport::typeInto;

// Runs `step` on the next modal dialog once it is up (the caller then exec()s or clicks what
// opens it); the step is expected to close it.
void whenModalShown(std::function<void(QWidget* dialog)> step);


// Double-clicks the cell of a grid.
void doubleClickRow(QWidget* grid, int row, int column = 0);

}  // namespace icdtest
