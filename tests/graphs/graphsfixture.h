#pragma once
#include "core/settings.h"
#include "data/datamodule.h"
#include "platform/desktop.h"
#include "widgets/appcontext.h"
#include "widgets/filedialogservice.h"
#include "widgets/messageservice.h"

#include <QApplication>
#include <QDialog>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace graphstest {

// A program folder of its own: a database made from the program's schema, a settings file,
// documents and reports folders, the data module over the database and scripted services.
class GraphsTest : public ::testing::Test {
protected:
    GraphsTest();
    ~GraphsTest() override;

    void exec(const QString& sql) const;
    // Connects the data module, opens the patient list and the diary, makes `patient` current.
    void openData(qint64 patient = 0);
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

// The show event a window gets when it is restored from minimised.
void showRestored(QWidget& window);

// A control by name; fails the test when it is missing.
template <class T>
T* child(const QObject& window, const char* name)
{
    T* found = window.findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << "no control " << name;
    return found;
}

// Runs `action`, which is expected to open a modal window of type T; `inspect` sees that window
// while it is on screen, then it is closed. Returns whether such a window appeared.
template <class T>
bool whileModal(const std::function<void()>& action, const std::function<void(T&)>& inspect)
{
    bool seen = false;
    QTimer timer;
    timer.setInterval(20);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        auto* window = qobject_cast<T*>(QApplication::activeModalWidget());
        if (!window || seen)
            return;
        seen = true;
        inspect(*window);
        window->reject();
    });
    timer.start();
    action();
    timer.stop();
    return seen;
}

}  // namespace graphstest
