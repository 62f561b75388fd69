#pragma once
#include "support/programservices.h"
#include "support/widgettest.h"
#include "support/tempappdir.h"

#include <QVariant>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

struct sqlite3;

namespace practicebooks {

// A fresh copy of the shipped database (with its handbook content), the data module over it
// and scripted services: the handbook windows are driven offscreen as the physician would.
class PracticeBooksTest : public ::testing::Test, protected testsupport::ProgramServices {
protected:
    PracticeBooksTest();
    ~PracticeBooksTest() override;

    // The program ends and starts again on the same file: a new data module, datasets reopened.
    void restart();

    QList<QVariantList> rows(const QString& sql) const;
    QVariant scalar(const QString& sql) const;
    void exec(const QString& sql) const;

    testsupport::TempAppDir dir;
};

// Another program holding a write lock on the database until it is released.
class ForeignLock {
public:
    explicit ForeignLock(const QString& dbPath);
    ~ForeignLock();
    void release();

private:
    sqlite3* db_ = nullptr;
};

using testsupport::child;
using testsupport::typeInto;

void show(QWidget& window);
// Runs `step` on the modal window once it is shown (by exec() of the code under test).
void whenModalShown(std::function<void(QWidget& modal)> step);
// Clicks an enabled tool button of the window (a navigator's button through "navigator/button").
void click(const QWidget& window, const char* path);

}  // namespace practicebooks
