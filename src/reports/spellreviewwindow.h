#pragma once
#include "core/spellchecker.h"

#include <QDialog>

struct AppContext;
class QComboBox;
class QPushButton;
class QTableWidget;
namespace data {
class Dataset;
}

// "Проверка орфографии": the words the checker does not know in the texts a document is about
// to be built from, with the text each stands in. The physician corrects a word (in the
// patient's record, stored at once), adds it to the dictionary or lets it stand; the document
// is built on "Продолжить" only, and nothing changes without one of these clicks.
class TfmSpellReview : public QDialog {
    Q_OBJECT
public:
    TfmSpellReview(AppContext& context, data::Dataset& patients, const QList<core::spelling::FieldWord>& words,
                   QWidget* parent = nullptr);

    QTableWidget* lvWords = nullptr;
    QComboBox* cbxCorrection = nullptr;
    QPushButton* bbtnFix = nullptr;
    QPushButton* bbtnAdd = nullptr;
    QPushButton* bbtnSkip = nullptr;
    QPushButton* bbtnContinue = nullptr;
    QPushButton* bbtnCancel = nullptr;

    // The words still listed.
    QList<core::spelling::FieldWord> words() const { return words_; }

public slots:
    void bbtnFixClick();
    void bbtnAddClick();
    void bbtnSkipClick();

private:
    void fillList();
    void currentChanged();
    int currentIndex() const;
    void removeWord(const QString& word, const QString& field);

    AppContext& context_;
    data::Dataset& patients_;
    QList<core::spelling::FieldWord> words_;
};
