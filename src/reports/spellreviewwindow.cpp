/*
 * Lists the unknown words handed in, one row for each word and text, and lets the user settle them
 * one by one. Selecting a row fills the correction box with the checker's suggestions. Fix
 * rewrites the word in the patient record and stores it, Add puts it into the dictionary, and Skip
 * drops it. After each of these, the settled entries leave words_ and the table is rebuilt, which
 * puts the selection back on the first row.
 */
#include "reports/spellreviewwindow.h"

#include "data/datamodule.h"
#include "data/dataset.h"
#include "data/dberror.h"
#include "data/storing.h"
#include "widgets/appcontext.h"
#include "widgets/messageservice.h"
#include "widgets/spellservice.h"

#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// Auto-default is off for every button made here, so Enter does not press whichever one has focus;
// only Continue is made the default.
QPushButton* button(const char* name, const QString& text, QWidget* parent)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoDefault(false);
    return b;
}

}  // namespace

TfmSpellReview::TfmSpellReview(AppContext& context, data::Dataset& patients,
                               const QList<core::spelling::FieldWord>& words, QWidget* parent)
    : QDialog(parent), context_(context), patients_(patients), words_(words)
{
    setObjectName(QStringLiteral("fmSpellReview"));
    setWindowTitle(QStringLiteral("Проверка орфографии"));

    lvWords = new QTableWidget(this);
    lvWords->setObjectName(QStringLiteral("lvWords"));
    lvWords->setColumnCount(2);
    lvWords->setHorizontalHeaderLabels({QStringLiteral("Слово"), QStringLiteral("Где")});
    lvWords->verticalHeader()->hide();
    lvWords->horizontalHeader()->setStretchLastSection(true);
    lvWords->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvWords->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvWords->setSelectionMode(QAbstractItemView::SingleSelection);

    cbxCorrection = new QComboBox(this);
    cbxCorrection->setObjectName(QStringLiteral("cbxCorrection"));
    cbxCorrection->setEditable(true);
    // The box is editable so any correction can be typed, and NoInsert keeps typed text out of the
    // suggestion list.
    cbxCorrection->setInsertPolicy(QComboBox::NoInsert);
    bbtnFix = button("bbtnFix", QStringLiteral("Исправить"), this);
    bbtnAdd = button("bbtnAdd", QStringLiteral("Добавить в словарь"), this);
    bbtnSkip = button("bbtnSkip", QStringLiteral("Оставить как есть"), this);
    bbtnContinue = button("bbtnContinue", QStringLiteral("Продолжить"), this);
    bbtnContinue->setDefault(true);
    bbtnCancel = button("bbtnCancel", QStringLiteral("Отмена"), this);

    auto* fix = new QHBoxLayout;
    fix->addWidget(new QLabel(QStringLiteral("Исправление:"), this));
    fix->addWidget(cbxCorrection, 1);
    fix->addWidget(bbtnFix);
    auto* accept = new QHBoxLayout;
    accept->addWidget(bbtnAdd);
    accept->addWidget(bbtnSkip);
    accept->addStretch();
    accept->addWidget(bbtnContinue);
    accept->addWidget(bbtnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Слова, которых нет в словаре, в тексте документа:"), this));
    layout->addWidget(lvWords, 1);
    layout->addLayout(fix);
    layout->addLayout(accept);

    connect(lvWords, &QTableWidget::currentCellChanged, this, &TfmSpellReview::currentChanged);
    connect(bbtnFix, &QPushButton::clicked, this, &TfmSpellReview::bbtnFixClick);
    connect(bbtnAdd, &QPushButton::clicked, this, &TfmSpellReview::bbtnAddClick);
    connect(bbtnSkip, &QPushButton::clicked, this, &TfmSpellReview::bbtnSkipClick);
    connect(bbtnContinue, &QPushButton::clicked, this, &QDialog::accept);
    connect(bbtnCancel, &QPushButton::clicked, this, &QDialog::reject);
    fillList();
    resize(520, 360);
}

void TfmSpellReview::fillList()
{
    // The rows are rebuilt from words_ each time, so the table matches the list after every
    // removal.
    lvWords->setRowCount(int(words_.size()));
    for (int i = 0; i < words_.size(); ++i) {
        lvWords->setItem(i, 0, new QTableWidgetItem(words_[i].word));
        lvWords->setItem(i, 1, new QTableWidgetItem(words_[i].label));
    }
    // Setting the current cell runs currentChanged through the signal. An empty list has no cell
    // to select, so currentChanged is called directly to disable the controls.
    if (!words_.isEmpty())
        lvWords->setCurrentCell(0, 0);
    else
        currentChanged();
}

int TfmSpellReview::currentIndex() const
{
    const int row = lvWords->currentRow();
    // Returns -1 both when no row is selected and when the row lies beyond words_.
    return row >= 0 && row < words_.size() ? row : -1;
}

void TfmSpellReview::currentChanged()
{
    const int index = currentIndex();
    cbxCorrection->clear();
    for (QPushButton* b : {bbtnFix, bbtnAdd, bbtnSkip})
        b->setEnabled(index >= 0);
    cbxCorrection->setEnabled(index >= 0);
    // Without a spelling service the controls stay enabled, but the box stays empty.
    if (index < 0 || !context_.spell)
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);  // the dictionary takes a moment to suggest
    cbxCorrection->addItems(context_.spell->checker().suggestions(words_[index].word));
    QApplication::restoreOverrideCursor();
    // With no suggestions, the unknown word itself is put in the box for editing by hand, so Fix
    // does not start from empty text.
    if (cbxCorrection->count() == 0)
        cbxCorrection->setEditText(words_[index].word);
}

void TfmSpellReview::removeWord(const QString& word, const QString& field)
{
    // An empty field drops the word from every text. Otherwise only that text's entry goes, so a
    // word X found in two texts stays listed for the second after Skip on the first.
    words_.removeIf([&](const core::spelling::FieldWord& w) { return w.word == word && (field.isEmpty() || w.field == field); });
    fillList();
}

void TfmSpellReview::bbtnFixClick()
{
    const int index = currentIndex();
    const QString replacement = cbxCorrection->currentText().trimmed();
    if (index < 0 || replacement.isEmpty())
        return;
    // The entry is copied because removeWord changes words_ once the store is done.
    const core::spelling::FieldWord item = words_[index];
    const QString text = patients_.asString(item.field);
    const QString corrected = core::spelling::replaceWord(text, item.word, replacement);
    try {
        patients_.edit();
        patients_.setFieldValue(item.field, corrected);
        // The correction is stored at once, not when the card is next saved.
        data::storeTogether(context_.dm->myFDConnection1, {&patients_});
    } catch (const std::exception& e) {
        // The correction waits in the record; the next store of the card takes it along.
        context_.messages->error(QStringLiteral("Исправление не сохранено: ") + data::errorText(e));
        return;
    }
    removeWord(item.word, item.field);
}

void TfmSpellReview::bbtnAddClick()
{
    const int index = currentIndex();
    if (index < 0 || !context_.spell)
        return;
    const QString word = words_[index].word;
    // Once it is in the dictionary, the word is no longer unknown in any text, so every entry of
    // it goes.
    context_.spell->addWord(word);
    removeWord(word, {});
}

void TfmSpellReview::bbtnSkipClick()
{
    const int index = currentIndex();
    // Skip changes neither the record nor the dictionary; it only takes this one entry off the
    // list.
    if (index >= 0)
        removeWord(words_[index].word, words_[index].field);
}
