#pragma once
#include "support/programservices.h"
#include "platform/wordprocessor.h"

#include <QTemporaryDir>
#include <QVariant>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace prescriptiontest {

// A program folder with a fresh database, the data module over it and scripted services: the
// drug base and the prescription window are driven offscreen as the physician would.
class PrescriptionTest : public ::testing::Test, protected testsupport::ProgramServices {
protected:
    PrescriptionTest();
    ~PrescriptionTest() override;

    void exec(const QString& sql) const;
    QList<QVariantList> rows(const QString& sql) const;
    QVariant scalar(const QString& sql) const;

    // A drug row of the base as the file holds it.
    void addDrug(const QString& drug, const QString& generic, bool checked = false, const QString& doses = {},
                 const QString& nmb = {});
    qint64 addPatient(const QString& fam, const QString& name1, const QString& name2, const QString& birthday);
    // Connects the data module, opens its datasets and makes `patient` current.
    void openData(qint64 patient = 0);


    QTemporaryDir dir;
    QString dbPath;
    platform::RecordingWordProcessor word;
};

template <class T>
T* child(const QWidget& window, const QString& name)
{
    T* found = window.findChild<T*>(name);
    EXPECT_NE(found, nullptr) << "no control " << name.toStdString();
    return found;
}

// Types text as a person would, character by character (Cyrillic has no key codes of its own).
void typeText(QWidget* editor, const QString& text);

// Runs `inside` once the modal window `window()` returns has been shown, then `exec` returns
// when `inside` closed it; the drug base shows the prescription window this way.
void whenShown(const std::function<QWidget*()>& window, const std::function<void()>& inside);

}  // namespace prescriptiontest
