/*
 * Builds the recommendations handbook: a grid of titles beside a memo bound to the current row's
 * text, under a command bar of add, delete and three clipboard commands. The grid, the memo and
 * the base HandbookDialog's transaction all work over the data module's cure dataset, so edits
 * wait in that dataset until the window is left. Pasting writes into the dataset field rather than
 * into the memo, then puts the caret after the inserted text.
 */
#include "handbooks/curesyndromwindow.h"

#include "core/textutil.h"
#include "data/datamodule.h"
#include "data/dberror.h"
#include "handbooks/handbookparts.h"
#include "widgets/appcontext.h"
#include "widgets/memotext.h"
#include "widgets/messageservice.h"

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QTableView>
#include <QTextCursor>
#include <QTextDocumentFragment>
#include <QToolBar>
#include <QVBoxLayout>

namespace {
// Field names in the cure dataset: the title shown in the grid and the text shown in the memo.
const QString kTitle = QStringLiteral("txtname");
const QString kText = QStringLiteral("txt");
}  // namespace

TfmCureSyndrom::TfmCureSyndrom(AppContext& context, QWidget* parent)
    : HandbookDialog(context, *context.dm->fdqCure, parent)
{
    setObjectName(QStringLiteral("fmCureSyndrom"));
    setWindowTitle(QStringLiteral("Рекомендации"));
    data::Dataset& cure = *context.dm->fdqCure;

    QToolBar* bar = handbooks::makeCommandBar(
        this, {{"tbtnAdd", "Добавить", "add-record", [this] { tbtnAddClick(); }},
               {"tbtnDel", "Удалить", "delete-record", [this] { tbtnDelClick(); }},
               {"tbtnCopyAll", "Копировать весь текст", "copy", [this] { tbtnCopyAllClick(); }},
               {"tbtnCopyToBuffer", "Выделенное в буффер", "copy-to-buffer", [this] { tbtnCopyToBufferClick(); }},
               {"tbtnCopyFromBuffer", "Копировать из буффера", "paste-from-buffer", [this] { tbtnCopyFromBufferClick(); }}});

    // This makeGrid builds an editable grid, so titles can be typed in place.
    DBGridEh1 = handbooks::makeGrid(context, cure, {{kTitle, QStringLiteral("Название")}}, "DBGridEh1", this);
    // Titles are long sentences: each is shown whole, on as many lines as it takes.
    DBGridEh1->setWordWrap(true);
    DBGridEh1->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // Besides double click and F2, any typed key over a title starts editing it.
    DBGridEh1->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                               | QAbstractItemView::AnyKeyPressed);

    DBMemo1 = new QPlainTextEdit(this);
    handbooks::bindField(context, cure, kText, DBMemo1, "DBMemo1");

    auto* splitter = new QSplitter(Qt::Horizontal, this);
    splitter->setObjectName(QStringLiteral("Splitter1"));
    splitter->addWidget(DBGridEh1);
    splitter->addWidget(DBMemo1);
    // Only the memo takes extra width when the window is widened.
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({380, 580});

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(bar);
    layout->addWidget(splitter, 1);
    resize(980, 620);
}

void TfmCureSyndrom::FormShow()
{
    // The base opens the editing cycle before the grid takes focus.
    HandbookDialog::FormShow();
    DBGridEh1->setFocus();
}

void TfmCureSyndrom::tbtnAddClick() { handbooks::appendAndName(context_, DBGridEh1, *context_.dm->fdqCure); }

void TfmCureSyndrom::tbtnDelClick() { handbooks::deleteCurrent(context_, this, *context_.dm->fdqCure); }

void TfmCureSyndrom::tbtnCopyAllClick()
{
    QApplication::clipboard()->setText(DBMemo1->toPlainText());
}

void TfmCureSyndrom::tbtnCopyToBufferClick()
{
    const QString selected = DBMemo1->textCursor().selection().toPlainText();
    // A selection of nothing but whitespace counts as none, and the whole text is copied instead.
    QApplication::clipboard()->setText(selected.trimmed().isEmpty() ? DBMemo1->toPlainText() : selected);
}

void TfmCureSyndrom::tbtnCopyFromBufferClick()
{
    data::Dataset& cure = *context_.dm->fdqCure;
    const QString pasted = QApplication::clipboard()->text();
    // An empty clipboard leaves the record untouched.
    if (pasted.isEmpty()) {
        context_.messages->information(QStringLiteral("В буфере обмена нет текста."));
        return;
    }
    // Without a current row there is no record to write into.
    if (cure.currentRow() < 0) {
        context_.messages->information(QStringLiteral("Выберите рекомендацию или добавьте новую."));
        return;
    }
    // The paste goes in at the start of the selection and does not replace the selected text: with
    // "abc" and "b" selected, pasting "X" gives "aXbc".
    const int at = DBMemo1->textCursor().selectionStart();
    const bool stored = handbooks::run(context_, this, [&] {
        cure.edit();
        // Positions count in the memo's text (LF only); the stored line ends come back after.
        QString text = widgets::memoText(*DBMemo1->document());
        // Carriage returns are dropped so the pasted text matches the LF-only positions, and `at`
        // is clamped to the text's length: text "ab\nc", at 4 and clipboard "x\r\ny" give
        // "ab\ncx\ny".
        text.insert(std::min<qsizetype>(at, text.size()), QString(pasted).remove(QLatin1Char('\r')));
        cure.setFieldValue(kText, core::withLineEndsOf(text, handbooks::currentText(cure, kText)));
        cure.post();
    });
    // On a failure the message has already been shown, and the caret stays where it was.
    if (!stored)
        return;
    QTextCursor cursor = DBMemo1->textCursor();
    // The caret goes after the inserted text, counted without carriage returns, and is clamped
    // below characterCount, which includes the trailing paragraph separator: at 3 with "x\r\ny"
    // puts it at 6.
    const int pastedLength = int(QString(pasted).remove(QLatin1Char('\r')).size());
    cursor.setPosition(std::min(at + pastedLength, DBMemo1->document()->characterCount() - 1));
    DBMemo1->setTextCursor(cursor);
    DBMemo1->setFocus();
}
