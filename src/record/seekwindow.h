#pragma once
#include <QDialog>

struct AppContext;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

// The patient search: narrows the main list to the patients whose chosen field holds the text.
// Made once at start-up; each showing starts on the surname.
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
    void lboxFieldChange();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormShow();
    void seek(bool byEnterKey);

    AppContext& ctx_;
};
