#pragma once
#include <QMainWindow>
#include <QMap>

#include "core/settings.h"
#include "widgets/appcontext.h"

class QAction;
class QToolButton;
class QToolBar;
class QComboBox;
class QTableView;
class QLabel;
class PatientPanel;
namespace data {
class DatasetModel;
}

// The program's main window: menus, tool bar, patient list, patient panel and diary. It holds
// the settings record for every other window.
class TfmMain : public QMainWindow {
    Q_OBJECT
public:
    // Reads the settings (from `dir`, the program folder) and connects the database.
    TfmMain(AppContext& context, const QString& dir, QWidget* parent = nullptr);
    ~TfmMain() override;

    core::AppSettings& settings() { return settings_; }
    QAction* action(const QString& objectName) const;
    QToolButton* toolButton(const QString& objectName) const;
    bool databaseReady() const { return databaseReady_; }

    // The caption text: "Тарволен " + major.minor.release.build.
    static QString captionText();
    static QString statusText();

    // Opens a document file as the diary grid does.
    void FileView(const QString& path);
    // The diary's kind filter back to "все записи" (called by the diary window when it closes).
    void showAllDiaryRecords();
    // Moves the patient list to `patient` and the diary to `record` (0: leaves it), showing
    // every kind of record; false when the patient is not in the list.
    bool showPatientRecord(qint64 patient, qint64 record);

    // The windows other parts build; each is opened by its commands once it is set.
    struct Windows {
        std::function<void(int page, bool modal)> patientCard;  // page -1: as it was
        std::function<void()> diary;
        std::function<void()> textView;
        std::function<void()> calendar;
        std::function<void()> drugBase;
        std::function<void()> report;
        std::function<void()> icd10;         // the ICD-10 browser as a handbook
        std::function<void()> comorbidity;
        std::function<void()> pictures;  // the document viewer
        std::function<void()> seek;      // the patient search
        std::function<void()> fullTextSeek;
        std::function<void()> lock;  // covers every window until the password is typed
    };
    Windows windows;
    // Enables the commands of the windows set in `windows`.
    void enableWindowCommands();

    QTableView* DBGridEhMain = nullptr;
    QTableView* DBGridEhData = nullptr;
    QComboBox* DBComboBoxEh1 = nullptr;
    QLabel* lblPatientCount = nullptr;
    QLabel* lblRecordCount = nullptr;
    QLabel* lblIndexBuild = nullptr;  // the background index build in the status bar
    bool IsASCSort1 = true;
    bool IsASCSort = false;

public slots:
    void mnExitClick();
    void mnHelp1Click();
    void mnReportCatClick();
    void mnReportPreviewClick();
    void mnGraphCatClick();
    void mnCalcClick();
    void mnEditPntDataClick();
    void tbtnEditPntDataClick();
    void mnEditDataClick();
    void mnHystClick();
    void mnAddClick();
    void tbtnAddClick();
    void tbtnDeleteClick();
    void mnDeletedClick();
    void tbtnSortFam1Click();
    void tbtnSortDatUpdateClick();
    void mnGraphClick();
    void tbtnGraphClick();
    void mnInformationClick();
    void mnCalendarClick();
    void mnReceptClick();
    void mnICD10Click();
    void mnComorbidityClick();
    void mnCureSyndromsClick();
    void mnPharmClick();
    void N5Click();
    void mnTherapyClick();
    void mnPicsClick();
    void mnSeekClick();
    void mnSQLClick();
    void mnSaveClick();
    void mnConfigurationClick();
    void mnSysClick();
    void mnLockClick();
    void mnAboutClick();
    void mnFullTextSeekClick();
    void DBComboBoxEh1Change(int index);
    void DBGridEhDataTitleClick(int column);
    void DBGridEhDataDblClick();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    QMenu* createPopupMenu() override { return nullptr; }  // no pop-up that hides a tool bar for good

private:
    struct Command;
    void FormCreate(const QString& dir);
    void FormShow();
    bool FormClose();
    void readSettingsFile();
    void connectDatabase();
    void bindData();
    void buildLayout();
    void buildCommands();
    void addCommand(const Command& command, QMenu* menu, QToolBar* bar);
    void setCommandEnabled(const char* item, const char* button, bool on);
    void openFromFolder(const QString& folder, const QString& filter);
    void showDatabaseError(const QString& message);
    void watchSearchIndex();
    void showSearchIndexBuild();
    void showIndexLabel(const QString& text);  // empty: hidden
    void fitStatusLine();
    void updateCounts();
    void sortPatients(const QString& column);
    void reopenPatients(const QString& sql);
    void appendPatient();
    // Runs a data operation; a data-layer failure is shown with its own message.
    bool guarded(const std::function<void()>& operation);

    AppContext& ctx_;
    core::AppSettings settings_;
    bool shown_ = false;
    bool databaseReady_ = false;
    bool builtShown_ = false;  // "built" said for the last build
    QMap<QString, QAction*> actions_;
    QMap<QString, QToolButton*> buttons_;
    QToolBar* mainBar_ = nullptr;
    QToolBar* listBar_ = nullptr;
    QToolBar* diaryBar_ = nullptr;
    QLabel* statusLabel_ = nullptr;
    qreal hintPointSize_ = 0;  // the hot-key reminder's type when it has the line to itself
    PatientPanel* panel_ = nullptr;
    data::DatasetModel* patientModel_ = nullptr;
    data::DatasetModel* diaryModel_ = nullptr;
};
