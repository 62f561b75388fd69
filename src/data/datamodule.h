#pragma once
#include "data/connection.h"
#include "data/dataset.h"
#include "data/searchindexworker.h"

#include <QObject>

#include <functional>

namespace widgets {
class MessageService;
}

// The one door to the database: the connection, the shared datasets and the record rules of
// patients, diary records and drug groups.
class TdmDoctor : public QObject {
    Q_OBJECT
public:
    explicit TdmDoctor(widgets::MessageService& messages, QObject* parent = nullptr);
    ~TdmDoctor() override;

    data::Connection myFDConnection1;
    // Builds the search indexes a file lacks while the program works (started by the main window).
    data::SearchIndexWorker searchIndex{myFDConnection1};

    data::Dataset* fdqMain = nullptr;
    data::Dataset* fdqData = nullptr;
    data::Dataset* fdqBuffer = nullptr;
    data::Dataset* fdqICD11 = nullptr;
    data::Dataset* fdqICD12 = nullptr;
    data::Dataset* fdqICD13 = nullptr;
    data::Dataset* fdqICD110 = nullptr;
    data::Dataset* fdqICD111 = nullptr;
    data::Dataset* fdqICD112 = nullptr;
    data::Dataset* fdqICD113 = nullptr;
    data::Dataset* fdqComorbid = nullptr;
    data::Dataset* fdqCenter = nullptr;
    data::Dataset* fdqAdress = nullptr;
    data::Dataset* fdqDrug = nullptr;
    data::Dataset* fdqCure = nullptr;
    data::Dataset* fdqDrugs = nullptr;
    data::Dataset* fdqDrugInf = nullptr;

    // The main window resets its document counter nmb1 when a patient is added.
    std::function<void()> onDocumentCounterReset;
    // The pharmacological handbook gives the focus to its groups / drugs grid.
    std::function<void()> onFocusDrugGroups;
    std::function<void()> onFocusDrugs;

    // The database name the connection is set to before the main window gives the real path.
    QString databaseName() const { return databaseName_; }

    // Disconnects, points the connection at `path` and connects (throws data::DbError).
    void connectTo(const QString& path);
    // The order the main window opens the datasets in.
    QList<data::Dataset*> openingOrder() const;
    // Opens the datasets in that order; stops at the first failure (the ones opened stay open).
    void openAll();
    // End of the program: the index build stops, every dataset stores its pending changes and
    // closes, then the connection closes.
    void closeAll();

    // Empties the transfer buffer in the file and in memory, rows not yet stored included.
    void clearBuffer();

    static QString today();

private:
    data::Dataset* makeDataset(const char* name, const QString& sql, const QString& table);
    void fdqMainNewRecord(data::Dataset& ds);
    void fdqDataNewRecord(data::Dataset& ds);
    void fdqDrugsNewRecord(data::Dataset& ds);
    void fdqDrugInfNewRecord(data::Dataset& ds);
    bool confirmDelete(data::Dataset& ds);
    static void applyAfterDelete(data::Dataset& ds);
    static void storeBeforeClose(data::Dataset& ds);

    widgets::MessageService& messages_;
    QString databaseName_ = QStringLiteral("main.sqlite");
};
