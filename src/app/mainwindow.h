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

    // The caption text: "Тарволен " + major.minor.release.build.
    static QString captionText();
    static QString statusText();

public slots:
    void mnExitClick();
    void mnHelp1Click();
    void mnReportCatClick();
    void mnGraphCatClick();
    void mnCalcClick();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    struct Command;
    void FormCreate(const QString& dir);
    void FormShow();
    void readSettingsFile();
    void buildLayout();
    void buildCommands();
    void addCommand(const Command& command, QMenu* menu, QToolBar* bar);
    void openFromFolder(const QString& folder, const QString& filter);

    AppContext& ctx_;
    core::AppSettings settings_;
    bool shown_ = false;
    QMap<QString, QAction*> actions_;
    QMap<QString, QToolButton*> buttons_;
    QToolBar* mainBar_ = nullptr;
    QToolBar* listBar_ = nullptr;
    QToolBar* diaryBar_ = nullptr;
    QLabel* statusLabel_ = nullptr;

public:
    QTableView* DBGridEhMain = nullptr;
    QTableView* DBGridEhData = nullptr;
    QComboBox* DBComboBoxEh1 = nullptr;
    bool IsASCSort1 = true;
    bool IsASCSort = false;
};
