#pragma once
#include <QDialog>
#include <QVariantMap>

struct AppContext;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

// The patient search: narrows the main list to the patients whose chosen field holds the text,
// ignoring letter case in every alphabet. Made once at start-up; each showing starts on the
// surname. A search that finds nobody leaves the list as it was; leaving the window brings back
// the list it found, on the patient found last.
class TfmSeekFam : public QDialog {
    Q_OBJECT
public:
    explicit TfmSeekFam(AppContext& context, QWidget* parent = nullptr);

    QLineEdit* edFamSeek = nullptr;
    QListWidget* lboxField = nullptr;
    QLabel* lblText = nullptr;
    QPushButton* btnSeek = nullptr;
    QPushButton* btnNext = nullptr;
    QPushButton* btnClose = nullptr;

public slots:
    void btnSeekClick();
    void btnNextClick();
    void edFamSeekReturnPressed();
    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    // What the patient list was opened with.
    struct Listing {
        QString sql;
        QVariantMap params;
        bool operator==(const Listing&) const = default;
    };

    void FormShow();
    void seek(bool byEnterKey);
    // Re-opens the list and puts it back on the patient numbered `patient`, if still there.
    void reopen(const Listing& listing, const QVariant& patient);
    QVariant currentPatient() const;

    AppContext& ctx_;
    Listing whole_;  // the list as the search found it
    Listing shown_;
};
