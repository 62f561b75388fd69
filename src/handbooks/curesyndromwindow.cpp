#include "handbooks/curesyndromwindow.h"

#include "core/textutil.h"
#include "data/datamodule.h"
#include "data/dberror.h"
#include "handbooks/handbookparts.h"
#include "widgets/appcontext.h"
#include "widgets/memotext.h"
#include "widgets/messageservice.h"
#include "widgets/openeditors.h"
#include "widgets/toolcommand.h"

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QPlainTextEdit>
#include <QShowEvent>
#include <QSplitter>
#include <QTableView>
#include <QTextCursor>
#include <QTextDocumentFragment>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
const QString kTitle = QStringLiteral("txtname");
const QString kText = QStringLiteral("txt");
}  // namespace

TfmCureSyndrom::TfmCureSyndrom(AppContext& context, QWidget* parent)
    : QDialog(parent), context_(context), transaction_(context, *context.dm->fdqCure)
{
    setObjectName(QStringLiteral("fmCureSyndrom"));
    setWindowTitle(QStringLiteral("Рекомендации"));
    data::Dataset& cure = *context.dm->fdqCure;

    auto* bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("ToolBar1"));
    bar->setIconSize(QSize(20, 20));
    using T = TfmCureSyndrom;
    const struct {
        const char* name;
        const char* hint;
        const char* icon;
        void (T::*handler)();
    } commands[] = {
        {"tbtnAdd", "Добавить", "add-record", &T::tbtnAddClick},
        {"tbtnDel", "Удалить", "delete-record", &T::tbtnDelClick},
        {"tbtnCopyAll", "Копировать весь текст", "copy", &T::tbtnCopyAllClick},
        {"tbtnCopyToBuffer", "Выделенное в буффер", "copy-to-buffer", &T::tbtnCopyToBufferClick},
        {"tbtnCopyFromBuffer", "Копировать из буффера", "paste-from-buffer", &T::tbtnCopyFromBufferClick},
    };
    for (const auto& c : commands) {
        QToolButton* b = addToolCommand(bar, c.name, QString::fromUtf8(c.hint), QString::fromLatin1(c.icon));
        b->setToolButtonStyle(Qt::ToolButtonIconOnly);
        connect(b, &QToolButton::clicked, this, c.handler);
    }
    bar->addSeparator();
    QToolButton* exit = addToolCommand(bar, "tbtnExit", QStringLiteral("Выход"), QStringLiteral("exit"));
    connect(exit, &QToolButton::clicked, this, &QDialog::accept);

    DBGridEh1 = handbooks::makeGrid(context, cure, {{kTitle, QString()}}, "DBGridEh1", this);
    DBGridEh1->horizontalHeader()->hide();
    DBGridEh1->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                               | QAbstractItemView::AnyKeyPressed);

    DBMemo1 = new QPlainTextEdit(this);
    handbooks::bindField(context, cure, kText, DBMemo1, "DBMemo1");

    auto* splitter = new QSplitter(Qt::Horizontal, this);
    splitter->setObjectName(QStringLiteral("Splitter1"));
    splitter->addWidget(DBGridEh1);
    splitter->addWidget(DBMemo1);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({300, 560});

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(bar);
    layout->addWidget(splitter, 1);
    resize(900, 600);
}

TfmCureSyndrom::~TfmCureSyndrom()
{
    // Destroyed without being closed (the program ends): the work is stored all the same.
    transaction_.commit();
}

void TfmCureSyndrom::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous())
        FormShow();
}

void TfmCureSyndrom::FormShow()
{
    // Nothing is held open while the physician reads: the changes are stored in one short
    // transaction when the window is left.
    transaction_.begin(true);
    DBGridEh1->setFocus();
}

void TfmCureSyndrom::done(int result)
{
    if (!FormClose())
        return;
    QDialog::done(result);
}

bool TfmCureSyndrom::FormClose()
{
    return handbooks::storeOnLeave(this, transaction_);
}


void TfmCureSyndrom::tbtnAddClick()
{
    data::Dataset& cure = *context_.dm->fdqCure;
    if (!handbooks::run(context_, this, [&cure] { cure.append(); }))
        return;
    // The physician names the new recommendation first.
    const QModelIndex title = DBGridEh1->model()->index(cure.currentRow(), 0);
    DBGridEh1->setCurrentIndex(title);
    DBGridEh1->setFocus();
    DBGridEh1->edit(title);
}

void TfmCureSyndrom::tbtnDelClick()
{
    data::Dataset& cure = *context_.dm->fdqCure;
    handbooks::run(context_, this, [&cure] {
        if (cure.currentRow() >= 0)
            cure.deleteRecord();
    });
}

void TfmCureSyndrom::tbtnCopyAllClick()
{
    QApplication::clipboard()->setText(DBMemo1->toPlainText());
}

void TfmCureSyndrom::tbtnCopyToBufferClick()
{
    const QString selected = DBMemo1->textCursor().selection().toPlainText();
    QApplication::clipboard()->setText(selected.trimmed().isEmpty() ? DBMemo1->toPlainText() : selected);
}

void TfmCureSyndrom::tbtnCopyFromBufferClick()
{
    data::Dataset& cure = *context_.dm->fdqCure;
    const QString pasted = QApplication::clipboard()->text();
    if (pasted.isEmpty()) {
        context_.messages->information(QStringLiteral("В буфере обмена нет текста."));
        return;
    }
    if (cure.currentRow() < 0) {
        context_.messages->information(QStringLiteral("Выберите рекомендацию или добавьте новую."));
        return;
    }
    const int at = DBMemo1->textCursor().selectionStart();
    const bool stored = handbooks::run(context_, this, [&] {
        cure.edit();
        // Positions count in the memo's text (LF only); the stored line ends come back after.
        QString text = widgets::memoText(*DBMemo1->document());
        text.insert(std::min<qsizetype>(at, text.size()), QString(pasted).remove(QLatin1Char('\r')));
        cure.setFieldValue(kText, core::withLineEndsOf(text, handbooks::currentText(cure, kText)));
        cure.post();
    });
    if (!stored)
        return;
    QTextCursor cursor = DBMemo1->textCursor();
    const int pastedLength = int(QString(pasted).remove(QLatin1Char('\r')).size());
    cursor.setPosition(std::min(at + pastedLength, DBMemo1->document()->characterCount() - 1));
    DBMemo1->setTextCursor(cursor);
    DBMemo1->setFocus();
}
