#include "record/querywindow.h"

#include "core/settings.h"
#include "core/textexport.h"
#include "data/datamodule.h"
#include "data/dataset.h"
#include "data/datasetmodel.h"
#include "data/dberror.h"
#include "widgets/appcontext.h"
#include "widgets/filedialogservice.h"
#include "widgets/messageservice.h"
#include "widgets/toolcommand.h"

#include <QDir>
#include <QFileInfo>
#include <QProgressDialog>
#include <QScopeGuard>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QShowEvent>
#include <QSplitter>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

using data::errorText;

namespace {

const QString kInitialSql = QStringLiteral("select * from fmain where age>60");

}  // namespace

QString TfmSetQuery::sampleStatement()
{
    return QStringLiteral("SELECT * FROM fmain WHERE ds_main like \"%ЛНПГ%\" AND age>50");
}

TfmSetQuery::TfmSetQuery(AppContext& context, QWidget* parent) : QDialog(parent), ctx_(context)
{
    setObjectName(QStringLiteral("fmSetQuery"));
    setWindowTitle(QStringLiteral("Запросы SQL"));

    auto* bar = new QToolBar;
    bar->setObjectName(QStringLiteral("ToolBar1"));
    tbtnSQL = addToolCommand(bar, "tbtnSQL", QStringLiteral("Запрос"), QStringLiteral("sql"));
    tbtnShowRec = addToolCommand(bar, "tbtnShowRec", QStringLiteral("Выбор пациента"), QStringLiteral("patient-card"));
    tbtnSendToFile = addToolCommand(bar, "tbtnSendToFile", QStringLiteral("Вывод в файл"), QStringLiteral("report"));
    bar->addSeparator();
    tbtnExit = addToolCommand(bar, "tbtnExit", QStringLiteral("Выход"), QStringLiteral("exit"));

    Memo1 = new QPlainTextEdit(sampleStatement());
    Memo1->setObjectName(QStringLiteral("Memo1"));
    lboxFieldNames = new QListWidget;
    lboxFieldNames->setObjectName(QStringLiteral("lboxFieldNames"));
    lboxFieldNames->setSortingEnabled(true);
    DBGrid1 = new QTableView;
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid1->verticalHeader()->hide();

    auto labelled = [](const QString& caption, QWidget* widget) {
        auto* box = new QWidget;
        auto* layout = new QVBoxLayout(box);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* label = new QLabel(caption);
        label->setBuddy(widget);
        layout->addWidget(label);
        layout->addWidget(widget);
        return box;
    };
    auto* top = new QSplitter(Qt::Horizontal);
    top->addWidget(labelled(QStringLiteral("Запрос SQL"), Memo1));
    top->addWidget(labelled(QStringLiteral("Поля "), lboxFieldNames));
    top->setStretchFactor(0, 3);
    top->setStretchFactor(1, 1);
    auto* split = new QSplitter(Qt::Vertical);
    split->addWidget(top);
    split->addWidget(labelled(QStringLiteral("Найденные пациенты"), DBGrid1));
    split->setStretchFactor(0, 1);
    split->setStretchFactor(1, 2);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(bar);
    layout->addWidget(split, 1);

    fdqSQL = new data::Dataset(FDConnection1.connection(), kInitialSql, QStringLiteral("fmain"), this);
    fdqSQL->setObjectName(QStringLiteral("fdqSQL"));
    model_ = new data::DatasetModel(*fdqSQL, this);
    QList<data::DatasetModel::Column> columns;
    for (const char* field : {"fam", "name1", "name2", "data_input", "data_last", "age", "sex"})
        columns.append({QString::fromLatin1(field), QString::fromLatin1(field)});
    model_->setColumns(columns);
    model_->setReadOnly(true);
    link_ = new data::DatasetViewLink(DBGrid1, model_);
    connect(link_, &data::DatasetViewLink::failed, this, [this](const QString& m) { ctx_.messages->error(m); });
    DBGrid1->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    DBGrid1->horizontalHeader()->setStretchLastSection(true);

    connect(tbtnSQL, &QToolButton::clicked, this, &TfmSetQuery::tbtnSQLClick);
    connect(tbtnShowRec, &QToolButton::clicked, this, &TfmSetQuery::tbtnShowRecClick);
    connect(tbtnSendToFile, &QToolButton::clicked, this, &TfmSetQuery::tbtnSendToFileClick);
    connect(tbtnExit, &QToolButton::clicked, this, &QDialog::accept);
    resize(820, 600);
}

TfmSetQuery::~TfmSetQuery()
{
    // The grid and its model go before the dataset, and the dataset before its connection.
    delete link_;
    DBGrid1->setModel(nullptr);
    delete model_;
    delete fdqSQL;
}

void TfmSetQuery::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous())
        FormShow();
}

void TfmSetQuery::FormShow()
{
    lboxFieldNames->clear();
    const data::Dataset& patients = *ctx_.dm->fdqMain;
    for (int i = 0; i < patients.fieldCount(); ++i)
        lboxFieldNames->addItem(patients.fieldName(i));
    try {
        // The database in use, not a file of the same name wherever the program was started.
        FDConnection1.open(ctx_.dm->myFDConnection1.path());
    } catch (const std::exception& e) {
        ctx_.messages->error(errorText(e));
        return;
    }
    runStatement(fdqSQL->sql());
    Memo1->setFocus();
}

void TfmSetQuery::done(int result)
{
    if (fdqSQL->isOpen())
        fdqSQL->close();
    FDConnection1.close();
    QDialog::done(result);
}

bool TfmSetQuery::runStatement(const QString& sql)
{
    try {
        if (!FDConnection1.isOpen())
            throw data::DbError(QStringLiteral("Нет связи с базой данных"));
        FDConnection1.requireReadOnly(sql);
        fdqSQL->close();
        fdqSQL->open(sql);
    } catch (const std::exception& e) {
        ctx_.messages->error(errorText(e));
        return false;
    }
    return true;
}

void TfmSetQuery::tbtnSQLClick() { runStatement(Memo1->toPlainText()); }

void TfmSetQuery::tbtnShowRecClick()
{
    if (!fdqSQL->isOpen() || fdqSQL->recordCount() == 0) {
        ctx_.messages->warning(QStringLiteral("Нет найденных пациентов для выбора."));
        return;
    }
    if (fdqSQL->fieldIndex(QStringLiteral("number")) < 0) {
        ctx_.messages->warning(QStringLiteral("В результате запроса нет поля number: выберите его в запросе "
                                              "(например, select * from fmain ...)."));
        return;
    }
    try {
        const qint64 number = fdqSQL->asInt(QStringLiteral("Number"));
        ctx_.dm->fdqMain->open(QStringLiteral("select * from fmain where number=") + QString::number(number));
    } catch (const std::exception& e) {
        ctx_.messages->error(errorText(e));
        return;
    }
    accept();
}

QStringList TfmSetQuery::exportLines()
{
    QStringList lines;
    if (!fdqSQL->isOpen() || fdqSQL->recordCount() == 0)
        return lines;
    auto text = [this](const char* field) {
        const QString name = QString::fromLatin1(field);
        return fdqSQL->fieldIndex(name) >= 0 ? fdqSQL->asString(name) : QString();
    };
    const int total = fdqSQL->recordCount();
    QProgressDialog progress(QStringLiteral("Вывод в файл..."), QStringLiteral("Отмена"), 0, total, this);
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(500);
    const int keep = fdqSQL->currentRow();
    // The grid does not follow the walk; it is back on its row afterwards whatever happens.
    fdqSQL->disableControls();
    const auto restore = qScopeGuard([&] {
        fdqSQL->setCurrentRow(keep);
        fdqSQL->enableControls();
    });
    int done = 0;
    for (fdqSQL->first(); !fdqSQL->eof(); fdqSQL->next()) {
        lines += core::patientExportLines(text("Fam"), text("Name1"), text("Name2"), text("Age"), text("data_last"),
                                          text("ds_main"));
        if (++done % 1000 == 0) {
            progress.setValue(done);
            if (progress.wasCanceled())
                throw data::DbError(QStringLiteral("Вывод в файл отменен."));
        }
    }
    return lines;
}

void TfmSetQuery::tbtnSendToFileClick()
{
    const QString folder = ctx_.settings ? ctx_.settings->ReportCatalog : QString();
    const QString path = ctx_.files->saveFile(QStringLiteral("Сохранить как..."),
                                              QDir(folder).filePath(QStringLiteral("sql.txt")),
                                              QStringLiteral("Текстовый файл (*.txt)|*.TXT|Все файлы (*.*)|*.*"));
    if (path.isEmpty())
        return;
    QStringList lines;
    try {
        lines = exportLines();
    } catch (const std::exception& e) {
        ctx_.messages->error(errorText(e));
        return;
    }
    // The default extension when none was typed.
    QString target = path;
    if (QFileInfo(target).suffix().isEmpty())
        target += QStringLiteral(".txt");
    QString error;
    if (!core::writeWindows1251Lines(target, lines, &error))
        ctx_.messages->error(QStringLiteral("Не удалось записать файл ") + target + QStringLiteral(": ") + error);
}
