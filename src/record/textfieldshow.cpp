/*
 * Shows the two patient history fields of the main dataset, AR_HYST and MORBI_HYST, in
 * spell-checked editors bound to that dataset, with clipboard helpers. A WindowTransaction on the
 * main dataset is begun at each showing the program asks for. Выход commits it and accepts, while
 * done() and the destructor call leave(), which does nothing once a commit has already cleared the
 * transaction.
 */
#include "record/textfieldshow.h"

#include "data/datamodule.h"
#include "data/fieldbinding.h"
#include "widgets/appcontext.h"
#include "widgets/messageservice.h"
#include "widgets/spellhighlighter.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QPlainTextEdit>
#include <QShowEvent>
#include <QSplitter>
#include <QTextDocumentFragment>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

TfmTextFieldShow::TfmTextFieldShow(AppContext& context, QWidget* parent)
    : QDialog(parent), context_(context), transaction_(context, *context.dm->fdqMain)
{
    setObjectName(QStringLiteral("fmTextFieldShow"));
    setWindowTitle(QStringLiteral("История болезни"));

    auto* bar = new QToolBar;
    bar->setObjectName(QStringLiteral("ToolBar1"));
    tbtnCopyAll = addToolCommand(bar, "tbtnCopyAll", QStringLiteral("Копировать весь текст"), QStringLiteral("copy"));
    tbtnCopyToBuffer = addToolCommand(bar, "tbtnCopyToBuffer", QStringLiteral("Выделенное в буффер"),
                                      QStringLiteral("copy-to-buffer"));
    tbtnCopyFromBuffer = addToolCommand(bar, "tbtnCopyFromBuffer", QStringLiteral("Копировать из буффера"),
                                        QStringLiteral("paste-from-buffer"));
    bar->addSeparator();
    tbtnExit = addToolCommand(bar, "tbtnExit", QStringLiteral("Выход"), QStringLiteral("exit"));

    dbmHyst1 = new QPlainTextEdit;
    dbmHyst1->setObjectName(QStringLiteral("dbmHyst1"));
    dbmLife1 = new QPlainTextEdit;
    dbmLife1->setObjectName(QStringLiteral("dbmLife1"));
    data::Dataset& patients = *context.dm->fdqMain;
    // Each editor gets its own FieldBinding, and any binding failure is shown as an error message.
    for (const auto& [memo, field] : {std::pair{dbmHyst1, "AR_HYST"}, std::pair{dbmLife1, "MORBI_HYST"}}) {
        widgets::attachSpellCheck(memo, context.spell);
        auto* binding = new data::FieldBinding(patients, QString::fromLatin1(field), memo);
        connect(binding, &data::FieldBinding::failed, this,
                [this](const QString& message) { context_.messages->error(message); });
    }

    auto* lifePane = new QWidget;
    auto* lifeLayout = new QVBoxLayout(lifePane);
    lifeLayout->setContentsMargins(0, 0, 0, 0);
    lifeLayout->addWidget(new QLabel(QStringLiteral("История жизни")));
    lifeLayout->addWidget(dbmLife1);
    auto* splitter = new QSplitter(Qt::Vertical);
    splitter->addWidget(dbmHyst1);
    splitter->addWidget(lifePane);
    // The history text takes three parts of the spare height, the life history one.
    splitter->setStretchFactor(0, 3);
    splitter->setStretchFactor(1, 1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(bar);
    layout->addWidget(splitter);

    connect(tbtnCopyAll, &QToolButton::clicked, this, &TfmTextFieldShow::tbtnCopyAllClick);
    connect(tbtnCopyToBuffer, &QToolButton::clicked, this, &TfmTextFieldShow::tbtnCopyToBufferClick);
    connect(tbtnCopyFromBuffer, &QToolButton::clicked, this, &TfmTextFieldShow::tbtnCopyFromBufferClick);
    connect(tbtnExit, &QToolButton::clicked, this, &TfmTextFieldShow::tbtnExitClick);
    resize(800, 600);
}

TfmTextFieldShow::~TfmTextFieldShow()
{
    // Ends the transaction if done() has not already done so; a second leave() returns at once.
    transaction_.leave();
}

void TfmTextFieldShow::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous())
        FormShow();
}

void TfmTextFieldShow::FormShow()
{
    // Each showing starts an editing cycle; a begin() while one is still active returns true
    // without starting another.
    transaction_.begin();
    dbmHyst1->setFocus();
}

void TfmTextFieldShow::tbtnCopyAllClick()
{
    QApplication::clipboard()->setText(dbmHyst1->toPlainText());
}

void TfmTextFieldShow::tbtnCopyToBufferClick()
{
    // A selection spanning lines comes with paragraph separators; the clipboard wants newlines.
    const QString selected = dbmHyst1->textCursor().selection().toPlainText();
    if (!selected.isEmpty())
        QApplication::clipboard()->setText(selected);
}

void TfmTextFieldShow::tbtnCopyFromBufferClick()
{
    data::Dataset& patients = *context_.dm->fdqMain;
    // Pasting needs a current patient row; with a closed or empty list the button does nothing.
    if (!patients.isOpen() || patients.currentRow() < 0)
        return;
    try {
        // The insert happens between edit() and post() of the current row. A read-only editor or
        // an empty clipboard inserts nothing, yet the row is still put into editing and posted.
        patients.edit();
        const QString pasted = QApplication::clipboard()->text();
        if (!pasted.isEmpty() && !dbmHyst1->isReadOnly())
            dbmHyst1->textCursor().insertText(pasted);
        patients.post();
    } catch (const std::exception& e) {
        // The exception text is taken as UTF-8 and shown as it is.
        context_.messages->error(QString::fromUtf8(e.what()));
    }
}

void TfmTextFieldShow::tbtnExitClick()
{
    // On success accept() leads to done(), whose leave() finds the transaction already inactive.
    if (transaction_.commit()) {
        accept();
        return;
    }
    // Nothing was stored: the window stays, with a fresh transaction, so leaving can be retried.
    transaction_.begin();
}

void TfmTextFieldShow::done(int result)
{
    transaction_.leave();
    QDialog::done(result);
}
