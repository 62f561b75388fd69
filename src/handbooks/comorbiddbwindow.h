#pragma once
#include <QDialog>

#include <functional>

struct AppContext;
class QTableView;
class QToolButton;

// The disease list of the comorbidity analysis: texts as they stand in diagnoses, their ICD-10
// codes and the choice for "Избранные коды". Edits are kept in a transaction of the editor's
// own and stored when it is left.
class TfmComorbidDB : public QDialog {
    Q_OBJECT
public:
    explicit TfmComorbidDB(AppContext& context, QWidget* parent = nullptr);
    ~TfmComorbidDB() override;

    bool IsASCSort1 = false;  // the next sort press sorts descending when set

    // Leaving by "Выход" or Esc stores the list; a failure shows why and keeps the window.
    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;

private slots:
    void FormShow();
    void tbtnAddClick();
    void tbtnDeleteClick();
    void tbtnCopyClick();
    void tbtnSortDsClick();
    void tbtnSortCodeClick();
    void tbtnSelAllClick();
    void tbtnClearClick();

private:
    void sortBy(const QString& field);
    void selectAll(bool on);
    void updateCaption(const QString& separator = QStringLiteral(" "));
    bool guarded(const std::function<void()>& operation);
    void rollback();

    AppContext& context_;
    bool inTransaction_ = false;

    QToolButton* tbtnAdd = nullptr;
    QToolButton* tbtnDelete = nullptr;
    QToolButton* tbtnCopy = nullptr;
    QToolButton* tbtnSortDs = nullptr;
    QToolButton* tbtnSortCode = nullptr;
    QToolButton* tbtnSelAll = nullptr;
    QToolButton* tbtnClear = nullptr;
    QToolButton* tbtnExit = nullptr;
    QTableView* DBGridEh1 = nullptr;
};
