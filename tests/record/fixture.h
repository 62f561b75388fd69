#pragma once
#include "core/settings.h"
#include "data/datamodule.h"
#include "platform/desktop.h"
#include "widgets/appcontext.h"
#include "widgets/filedialogservice.h"
#include "widgets/messageservice.h"

#include <QTemporaryDir>
#include <QVariant>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace recordtest {

// A fresh database made from the program's schema, the data module over it and an AppContext
// with scripted services: the record windows are driven offscreen as the physician would.
class RecordTest : public ::testing::Test {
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

    QString messageTexts() const { return messages.texts().join(QStringLiteral(" | ")); }

    QTemporaryDir dir;
    QString dbPath;
    widgets::ScriptedMessageService messages;
    widgets::ScriptedFileDialogService files;
    platform::RecordingDesktop desktop;
    core::AppSettings settings;
    std::unique_ptr<TdmDoctor> dm;
    AppContext context;
};

// A control of a window by its name; fails the test when it is missing.
template <class T>
T* child(const QWidget& window, const char* name)
{
    T* found = window.findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << "no control " << name;
    return found;
}

// Types into a line edit as a person would: everything selected first, then replaced.
void typeInto(QWidget* editor, const QString& text);

QString today();

}  // namespace recordtest
