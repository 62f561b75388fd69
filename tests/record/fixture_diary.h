#pragma once
#include "record/diarywindow.h"
#include "record/fixture.h"

#include <memory>

namespace diarytest {

// The shared record fixture plus one diary window, a documents folder and the main window's
// "all records" callback counted.
class DiaryTest : public recordtest::RecordTest {
protected:
    DiaryTest();
    ~DiaryTest() override;

    qint64 addRecordOf(qint64 patient, const QString& date, const QString& kind, const QString& text = {});

    // Makes `patient` current and shows the diary; the window is created once and reused.
    void openDiary(qint64 patient);
    void closeDiary();

    // One column of the record list, top to bottom.
    QStringList shownColumn(const QString& field) const;
    QString documentsFolder() const { return dir.filePath(QStringLiteral("docs")); }

    template <class T>
    T* child(const char* name) const
    {
        return recordtest::child<T>(*window, name);
    }
    void click(const char* button) const;

    int showAllCalls = 0;
    std::unique_ptr<TfmPntData1> window;
};

}  // namespace diarytest
