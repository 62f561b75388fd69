/*
 * A dialog that lists and edits the rows of the data module's buffer dataset in a grid, with
 * toolbar commands to move, add, delete and clear rows. Each command goes through run(), which
 * first commits any open cell editor and turns a thrown exception into an error message. A
 * transaction begins each time the program shows the window and is settled in done() through
 * commitOnClose. When that call answers Kept, the dialog stays open.
 */
#include "record/bufferwindow.h"

#include "data/datamodule.h"
#include "data/datasetmodel.h"
#include "data/dberror.h"
#include "widgets/appcontext.h"
#include "widgets/messageservice.h"
#include "widgets/openeditors.h"
#include "widgets/recordkinddelegate.h"
#include "widgets/toolcommand.h"

#include <QHeaderView>
#include <QShowEvent>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

using data::Dataset;

TfmBuffer::TfmBuffer(AppContext& context, QWidget* parent)
    : QDialog(parent), ctx_(context), transaction_(context, *context.dm->fdqBuffer)
{
    setObjectName(QStringLiteral("fmBuffer"));
    setWindowTitle(QStringLiteral("Буфер записей для переноса"));

    auto* bar = new QToolBar;
    bar->setObjectName(QStringLiteral("ToolBar1"));
    bar->setIconSize(QSize(20, 20));
    struct Nav {
        const char* name;
        const char* hint;
        const char* icon;
        std::function<void(Dataset&)> action;
    };
    const Nav navigator[] = {
        {"nbFirst", "Первая запись", "first", [](Dataset& b) { b.first(); }},
        {"nbLast", "Последняя запись", "last", [](Dataset& b) { b.last(); }},
        {"nbInsert", "Вставить запись", "add-record", [](Dataset& b) { b.append(); }},
        {"nbDelete", "Удалить запись", "delete-record",
         [](Dataset& b) {
             // Deleting happens only when there is a row or an unposted insert, so on an empty
             // buffer the button does nothing.
             if (b.recordCount() > 0 || b.state() == Dataset::State::Insert)
                 b.deleteRecord();
         }},
    };
    for (const Nav& nav : navigator) {
        QToolButton* b = addToolCommand(bar, nav.name, QString::fromUtf8(nav.hint), QString::fromLatin1(nav.icon));
        b->setToolButtonStyle(Qt::ToolButtonIconOnly);
        // The action is copied into the lambda because the navigator array is gone once the
        // constructor returns.
        connect(b, &QToolButton::clicked, this, [this, action = nav.action] {
            run([this, action] { action(*ctx_.dm->fdqBuffer); });
        });
    }
    bar->addSeparator();
    tbtnClear = addToolCommand(bar, "tbtnClear", QStringLiteral("Очистить буфер"), QStringLiteral("clear-text"));
    ToolButton2 = addToolCommand(bar, "ToolButton2", QStringLiteral("Выход"), QStringLiteral("exit"));

    DBGridEh1 = new QTableView;
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    DBGridEh1->verticalHeader()->hide();
    DBGridEh1->setIconSize(QSize(16, 16));
    DBGridEh1->setWordWrap(false);
    model_ = new data::DatasetModel(*ctx_.dm->fdqBuffer, this);
    model_->setColumns({{QStringLiteral("dateinvest"), QStringLiteral("Дата")},
                        {QStringLiteral("number"), QStringLiteral("№ пациента")},
                        {QStringLiteral("number1"), QStringLiteral("№ записи")},
                        {QStringLiteral("type1"), QStringLiteral("Тип")},
                        {QStringLiteral("file_pic"), QStringLiteral("Файл")},
                        {QStringLiteral("text1"), QStringLiteral("Текст")}});
    auto* link = new data::DatasetViewLink(DBGridEh1, model_);
    auto failed = [this](const QString& m) { ctx_.messages->error(m); };
    connect(link, &data::DatasetViewLink::failed, this, failed);
    connect(model_, &data::DatasetModel::failed, this, failed);
    // Column 3 is type1 in the order given to setColumns, so the record kind is edited through its
    // own delegate, which reports errors the same way as the grid.
    DBGridEh1->setItemDelegateForColumn(3, new widgets::RecordKindDelegate(failed, this));
    DBGridEh1->horizontalHeader()->setStretchLastSection(true);
    DBGridEh1->setColumnWidth(0, 90);
    DBGridEh1->setColumnWidth(1, 60);
    DBGridEh1->setColumnWidth(2, 70);
    DBGridEh1->setColumnWidth(3, 130);
    DBGridEh1->setColumnWidth(4, 180);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(bar);
    layout->addWidget(DBGridEh1, 1);

    connect(tbtnClear, &QToolButton::clicked, this, &TfmBuffer::tbtnClearClick);
    connect(ToolButton2, &QToolButton::clicked, this, &QDialog::accept);
    resize(860, 420);
}

TfmBuffer::~TfmBuffer()
{
    transaction_.leave();
}

void TfmBuffer::run(const std::function<void()>& command)
{
    widgets::commitOpenEditors(this);
    try {
        command();
    } catch (const std::exception& e) {
        ctx_.messages->error(data::errorText(e));
    }
}

void TfmBuffer::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, such as restoring a minimised window.
    // Only a show made by the program starts a transaction.
    if (!event->spontaneous())
        FormShow();
}

void TfmBuffer::FormShow()
{
    transaction_.begin();
    DBGridEh1->setFocus();
}

void TfmBuffer::done(int result)
{
    // accept, reject and Escape all arrive here, so every way of closing passes through FormClose.
    if (!FormClose())
        return;  // stays open with the rows for another try
    QDialog::done(result);
}

bool TfmBuffer::FormClose()
{
    // A value still in a cell editor is written first so that the commit includes it.
    widgets::commitOpenEditors(this);
    return transaction_.commitOnClose(QStringLiteral("Изменения буфера не сохранены. Закрыть буфер без сохранения?"))
        != WindowTransaction::Closing::Kept;
}

void TfmBuffer::tbtnClearClick()
{
    if (!ctx_.messages->confirm(QStringLiteral("Очистить буфер?")))
        return;
    // The clearing runs only after the confirmation, and through run() so that a failure shows as
    // a message.
    run([this] { ctx_.dm->clearBuffer(); });
}
