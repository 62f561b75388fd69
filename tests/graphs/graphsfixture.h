#pragma once
#include "support/programservices.h"
#include "support/widgettest.h"

#include <QApplication>
#include <QDialog>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

namespace graphstest {

// A program folder of its own: a database made from the program's schema, a settings file,
// documents and reports folders, the data module over the database and scripted services.
class GraphsTest : public ::testing::Test, protected testsupport::ProgramServices {
protected:
    GraphsTest();
    ~GraphsTest() override;

    void exec(const QString& sql) const;
    // Connects the data module, opens the patient list and the diary, makes `patient` current.
    void openData(qint64 patient = 0);

    QTemporaryDir dir;
    QString dbPath;
};

// The show event a window gets when it is restored from minimised.
void showRestored(QWidget& window);

using testsupport::child;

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

// Values with every missing (NaN) one shown as kGap, so they compare with ==.
inline constexpr double kGap = -1;
inline QVector<double> gapsShown(QVector<double> values)
{
    for (double& v : values)
        if (std::isnan(v))
            v = kGap;
    return values;
}

}  // namespace graphstest
