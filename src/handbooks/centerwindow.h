#pragma once
#include <QDialog>
#include <QList>

class QLineEdit;
class QPlainTextEdit;
struct AppContext;

// The card of one medical centre (the current row of the centres list): contacts, working
// hours, profile and specialists. Its site and mail open through the desktop. Leaving the card
// posts the row; the list stores it when it is left itself.
class TfmCenter : public QDialog {
    Q_OBJECT
public:
    explicit TfmCenter(AppContext& context, QWidget* parent = nullptr);

    void done(int result) override;

    QLineEdit* dbedHospital = nullptr;
    QLineEdit* dbedEmail = nullptr;
    QLineEdit* dbedWWW = nullptr;

public slots:
    void tbtnWWWClick();
    void tbtnEmailClick();
    void tbtnCenterClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    bool FormClose();

    AppContext& context_;
};

// Puts the contact line of the current centre on the clipboard (the list and the card).
void copyCentreContactLine(AppContext& context);
