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

#include <functional>
#include <memory>

namespace icdtest {

// A fresh database of the program's schema holding a small piece of both classifications, the
// data module over it and an AppContext with scripted services.
class HandbookTest : public ::testing::Test {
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
    widgets::ScriptedMessageService messages;
    widgets::ScriptedFileDialogService files;
    platform::RecordingDesktop desktop;
    core::AppSettings settings;
    std::unique_ptr<TdmDoctor> dm;
    AppContext context;
};

template <class T>
T* child(const QWidget& window, const char* name)
{
    T* found = window.findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << "no control " << name;
    return found;
}

// Runs `step` on the next modal dialog once it is up (the caller then exec()s or clicks what
// opens it); the step is expected to close it.
void whenModalShown(std::function<void(QWidget* dialog)> step);

// Types into an edit as a person would, character by character (Cyrillic has no key codes).
void typeInto(QWidget* editor, const QString& text);

// Double-clicks the cell of a grid.
void doubleClickRow(QWidget* grid, int row, int column = 0);

}  // namespace icdtest
