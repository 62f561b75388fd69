#pragma once
#include <QDialog>
#include <QStringList>
#include <QVector>

struct AppContext;
namespace core::graph {
struct DiaryValues;
}
namespace data {
class Dataset;
}
class QButtonGroup;
class QCheckBox;
class QListWidget;
class QPushButton;
class QGroupBox;
class QSpinBox;

// The parameter graph: the current patient's named parameters, of which the physician picks
// some and a kind of graph; "Создать график" draws their values over the diary dates in the
// chart window. Nothing is written to the database.
class TfmGraphCfg : public QDialog {
    Q_OBJECT
public:
    enum class GraphKind { Line, Bar, Area };

    explicit TfmGraphCfg(AppContext& context, QWidget* parent = nullptr);

    // Opens the window modally. With `freezeDiary` the diary's grid does not follow the
    // diary dataset's moves while the window is open (the tool-button callers want that).
    // True when a graph was built, which leaves the diary unfiltered, newest first.
    static bool showModal(AppContext& context, QWidget* parent, bool freezeDiary);

    GraphKind graphKind() const;

protected:
    void showEvent(QShowEvent* event) override;

private slots:
    void FormShow();
    void btnGraphFont1Click();
    void btnOKClick();

private:
    struct Entry {
        QString name;
        int parameter = 0;  // 1..10
        int valueCount = 0;
    };

    // The diary while the window walks it, when its grid is not to follow; else null. Frozen
    // only for the walks: the record list stays shown while the window is open.
    data::Dataset* frozenDiary() const;
    int diaryRecordCount() const;
    QList<Entry> selectedEntries() const;
    bool validate(const QList<Entry>& selected);
    void saveGraphFont();
    // The current patient's diary records oldest first; leaves the diary unfiltered.
    QVector<core::graph::DiaryValues> readWholeDiary();
    void BuildGraph(const QList<Entry>& selected);

    AppContext& context_;
    QListWidget* ListBox1 = nullptr;
    QGroupBox* rgrGraphType = nullptr;
    QButtonGroup* graphTypes_ = nullptr;
    QPushButton* btnGraphFont1 = nullptr;
    QSpinBox* seCanvasHeight = nullptr;
    QSpinBox* seCanvasWidth = nullptr;
    QCheckBox* cbxInterpol = nullptr;
    QPushButton* btnOK = nullptr;
    int mSize = 0;  // diary records of the current patient
    bool diaryReread_ = false;
    bool freezeDiary_ = false;
};
