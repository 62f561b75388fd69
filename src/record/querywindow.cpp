/*
 * Runs a read-only SQL statement typed by the physician on a separate connection to the program's
 * database, shows its rows in a grid through QueryRowsModel, and from there loads one patient into
 * fdqMain or writes six fields of every row to a text file. The connection is opened on each
 * non-spontaneous show and closed, with the result cleared, in done. QueryWait is hooked to that
 * connection: onWorking starts and stops it around each piece of work, and keepGoing is polled
 * through the connection's progress hook to keep the window alive and to offer cancelling. A
 * cancel comes back as an exception that showFailure recognises.
 */
#include "record/querywindow.h"

#include "core/safefile.h"
#include "core/settings.h"
#include "core/textexport.h"
#include "data/datamodule.h"
#include "data/dataset.h"
#include "data/dberror.h"
#include "data/queryrows.h"
#include "widgets/appcontext.h"
#include "widgets/filedialogservice.h"
#include "widgets/fileview.h"
#include "widgets/messageservice.h"
#include "widgets/toolcommand.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLocale>
#include <QProgressDialog>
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

// Runs on a show when no statement has been run yet, as the model's sql() is then empty.
const QString kInitialSql = QStringLiteral("select * from fmain where age>60");

// Digit grouping follows the current locale.
QString grouped(qint64 n) { return QLocale().toString(n); }

}  // namespace

// While SQLite works on the physician's statement the window cannot repaint, so SQLite's progress
// calls keep it alive: after a moment a box with "Отмена" shows, and the window's events go on.
// The box is modal, so nothing else can be started meanwhile.
class QueryWait {
public:
    // owner_ becomes the parent of the progress box.
    explicit QueryWait(QWidget* owner) : owner_(owner) {}

    // What the next piece of work is, for the box; it is "Выполняется запрос..." otherwise.
    void describe(const QString& text) { text_ = text; }
    // Both timers count from now, and a cancel from earlier work is forgotten.
    void start()
    {
        cancelled_ = false;
        started_.start();
        pumped_.start();
    }
    // Destroys the box, and invalidates started_ so that keepGoing does nothing between pieces of
    // work. The text goes back to the default, so a describe applies to one piece of work only.
    void stop()
    {
        dialog_.reset();
        started_.invalidate();
        text_ = kRunning;
    }

    // Returning false asks for the work to stop, and once cancelled it stays false until the next
    // start. Nothing happens in the first 300 ms; after that, events are pumped at most once every
    // 50 ms and only when SQLite calls back. So a second of work shows the box at about 300 ms.
    bool keepGoing()
    {
        if (cancelled_ || !started_.isValid())
            return !cancelled_;
        if (started_.elapsed() < kShowAfterMs || pumped_.elapsed() < kPumpEveryMs)
            return true;
        if (!dialog_) {
            // A range of 0 to 0 shows a busy indicator, and a minimum duration of 0 shows the box
            // at once, since the delay was already spent above.
            dialog_ = std::make_unique<QProgressDialog>(text_, QStringLiteral("Отмена"), 0, 0, owner_);
            dialog_->setObjectName(QStringLiteral("pdQuery"));
            dialog_->setWindowTitle(QStringLiteral("Запросы SQL"));
            dialog_->setWindowModality(Qt::ApplicationModal);
            dialog_->setMinimumDuration(0);
            dialog_->show();
        }
        // Lets the box repaint and take the click on "Отмена"; being application modal, it keeps
        // the other windows from starting anything meanwhile.
        QApplication::processEvents();
        pumped_.restart();
        cancelled_ = dialog_->wasCanceled();
        return !cancelled_;
    }

private:
    inline static const QString kRunning = QStringLiteral("Выполняется запрос...");
    static constexpr int kShowAfterMs = 300;
    static constexpr int kPumpEveryMs = 50;

    QWidget* owner_;
    QString text_ = kRunning;
    QElapsedTimer started_;
    QElapsedTimer pumped_;
    std::unique_ptr<QProgressDialog> dialog_;
    bool cancelled_ = false;
};

// The statement the editor starts with.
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
    tbtnCount = addToolCommand(bar, "tbtnCount", QStringLiteral("Подсчитать строки"), QStringLiteral("statistics"));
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
    lblRows = new QLabel;
    lblRows->setObjectName(QStringLiteral("lblRows"));
    auto* found = labelled(QStringLiteral("Найденные пациенты"), DBGrid1);
    found->layout()->addWidget(lblRows);
    split->addWidget(found);
    split->setStretchFactor(0, 1);
    split->setStretchFactor(1, 2);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(bar);
    layout->addWidget(split, 1);

    fdqSQL = new data::QueryRowsModel(this);
    fdqSQL->setObjectName(QStringLiteral("fdqSQL"));
    // Reports errors the model raises by itself, outside the try blocks of this dialog, the same
    // way as failed statements.
    fdqSQL->onError = [this](const std::exception& e) { showFailure(e); };
    connect(fdqSQL, &data::QueryRowsModel::rowsChanged, this, &TfmSetQuery::showRowCount);
    DBGrid1->setModel(fdqSQL);
    wait_ = std::make_unique<QueryWait>(this);
    // Every progress poll of FDConnection1 asks QueryWait whether to go on.
    FDConnection1.setKeepGoing([this] { return wait_->keepGoing(); });
    FDConnection1.connection().onWorking = [this](bool working) { working ? wait_->start() : wait_->stop(); };
    DBGrid1->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    DBGrid1->horizontalHeader()->setStretchLastSection(true);

    connect(tbtnSQL, &QToolButton::clicked, this, &TfmSetQuery::tbtnSQLClick);
    connect(tbtnShowRec, &QToolButton::clicked, this, &TfmSetQuery::tbtnShowRecClick);
    connect(tbtnSendToFile, &QToolButton::clicked, this, &TfmSetQuery::tbtnSendToFileClick);
    connect(tbtnCount, &QToolButton::clicked, this, &TfmSetQuery::tbtnCountClick);
    connect(tbtnExit, &QToolButton::clicked, this, &QDialog::accept);
    resize(820, 600);
}

// Members such as FDConnection1 are destroyed only after this body, so deleting the model here
// closes its statements while the connection still exists. The grid is detached first so it never
// points at the deleted model.
TfmSetQuery::~TfmSetQuery()
{
    // The statements of the result go before their connection.
    DBGrid1->setModel(nullptr);
    delete fdqSQL;
}

void TfmSetQuery::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous())
        FormShow();
}

// Lists the fields of fdqMain as a guide for writing statements, opens the connection, then runs
// the last statement again, or the initial one; if the connection cannot be opened, no statement
// runs.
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
    runStatement(fdqSQL->sql().isEmpty() ? kInitialSql : fdqSQL->sql());
    Memo1->setFocus();
}

// Runs for accept, reject and Escape alike, so the result and connection never outlive the window;
// the next show opens them again.
void TfmSetQuery::done(int result)
{
    fdqSQL->clear();
    FDConnection1.close();
    QDialog::done(result);
}

// A cancel from the wait box gets a short notice instead of the database error text.
void TfmSetQuery::showFailure(const std::exception& e)
{
    ctx_.messages->error(data::QueryConnection::wasCancelled(e) ? QStringLiteral("Запрос прерван.") : errorText(e));
}

// requireReadOnly throws before the model runs anything it rejects. On success the first row is
// selected, so "Выбор пациента" picks it when nothing else is chosen.
bool TfmSetQuery::runStatement(const QString& sql)
{
    try {
        if (!FDConnection1.isOpen())
            throw data::DbError(QStringLiteral("Нет связи с базой данных"));
        FDConnection1.requireReadOnly(sql);
        fdqSQL->run(FDConnection1.connection(), sql);
    } catch (const std::exception& e) {
        showFailure(e);
        return false;
    }
    if (fdqSQL->rowCount() > 0)
        DBGrid1->selectRow(0);
    return true;
}

// Picks one of five texts: no statement, all rows read, a total known from "Подсчитать строки",
// reading stopped at the model's cap, or more rows coming on scroll. Counting is offered only
// while the total is unknown and a statement has run.
void TfmSetQuery::showRowCount()
{
    const qint64 held = fdqSQL->rowCount();
    QString text;
    if (fdqSQL->sql().isEmpty())
        text.clear();  // no result: a failed statement says so in its message
    else if (fdqSQL->atEnd() && !fdqSQL->capped())
        text = held == 0 ? QStringLiteral("Ничего не найдено.") : QStringLiteral("Найдено строк: ") + grouped(held);
    else if (fdqSQL->total() >= 0)
        text = QStringLiteral("Найдено строк: %1, показаны первые %2.").arg(grouped(fdqSQL->total()), grouped(held));
    else if (fdqSQL->capped())
        text = QStringLiteral("Показаны первые %1 строк, остальные не показываются: уточните запрос. "
                              "Сколько их всего, покажет \"Подсчитать строки\".")
                   .arg(grouped(held));
    else
        text = QStringLiteral("Показаны первые %1 строк, следующие появятся при прокрутке. "
                              "Сколько их всего, покажет \"Подсчитать строки\".")
                   .arg(grouped(held));
    lblRows->setText(text);
    tbtnCount->setEnabled(fdqSQL->total() < 0 && !fdqSQL->sql().isEmpty());
}

void TfmSetQuery::tbtnSQLClick() { runStatement(Memo1->toPlainText()); }

// The wait box says what is being counted; a cancel ends in showFailure.
void TfmSetQuery::tbtnCountClick()
{
    try {
        wait_->describe(QStringLiteral("Подсчет строк..."));
        fdqSQL->countAll();
    } catch (const std::exception& e) {
        showFailure(e);
    }
}

// Reads the row before the empty check, falling back to row 0. The number goes through toLongLong
// and QString::number, so only a number enters the statement, and a non-numeric value becomes 0.
// The dialog closes only when the patient was loaded.
void TfmSetQuery::tbtnShowRecClick()
{
    const int row = DBGrid1->currentIndex().isValid() ? DBGrid1->currentIndex().row() : 0;
    if (fdqSQL->rowCount() == 0) {
        ctx_.messages->warning(QStringLiteral("Нет найденных пациентов для выбора."));
        return;
    }
    if (fdqSQL->fieldIndex(QStringLiteral("number")) < 0) {
        ctx_.messages->warning(QStringLiteral("В результате запроса нет поля number: выберите его в запросе "
                                              "(например, select * from fmain ...)."));
        return;
    }
    try {
        const qint64 number = fdqSQL->value(row, QStringLiteral("number")).toLongLong();
        ctx_.dm->fdqMain->open(QStringLiteral("select * from fmain where number=") + QString::number(number));
    } catch (const std::exception& e) {
        ctx_.messages->error(errorText(e));
        return;
    }
    accept();
}

// The file exists under its name only after commit, so a failed write or a cancel leaves any
// earlier file as it was. An empty result still commits an empty file. The callback returns false
// to stop readAll at the first failed write, and each row's lines are written in Windows-1251.
bool TfmSetQuery::writeExport(const QString& path, QString* error)
{
    core::SafeFileWriter file(path);
    bool written = file.open();
    if (written && fdqSQL->rowCount() > 0) {
        wait_->describe(QStringLiteral("Вывод в файл..."));
        const QStringList fields{QStringLiteral("Fam"),  QStringLiteral("Name1"),     QStringLiteral("Name2"),
                                 QStringLiteral("Age"), QStringLiteral("data_last"), QStringLiteral("ds_main")};
        fdqSQL->readAll(fields, [&](const QStringList& v) {
            for (const QString& line : core::patientExportLines(v[0], v[1], v[2], v[3], v[4], v[5]))
                written = written && file.write(core::windows1251Line(line));
            return written;
        });
    }
    written = written && file.commit();
    if (!written && error)
        *error = file.error();
    return written;
}

// Proposes a free numbered variant of "sql.txt" in the report folder; an empty path means the file
// dialog was cancelled.
void TfmSetQuery::tbtnSendToFileClick()
{
    const QString folder = ctx_.settings ? ctx_.settings->ReportCatalog : QString();
    const QString proposed = core::freeNumberedName(QStringLiteral("sql.txt"), widgets::takenIn(folder));
    const QString path = ctx_.files->saveFile(QStringLiteral("Сохранить как..."), QDir(folder).filePath(proposed),
                                              QStringLiteral("Текстовый файл (*.txt)|*.TXT|Все файлы (*.*)|*.*"));
    if (path.isEmpty())
        return;
    // The default extension when none was typed.
    QString target = path;
    // A name without an extension gets ".txt": "report" becomes "report.txt", while "report.csv"
    // is kept as typed.
    if (QFileInfo(target).suffix().isEmpty())
        target += QStringLiteral(".txt");
    QString error;
    try {
        if (!writeExport(target, &error))
            ctx_.messages->error(QStringLiteral("Не удалось записать файл ") + target + QStringLiteral(": ") + error);
    } catch (const std::exception& e) {
        // The file under that name stays as it was.
        ctx_.messages->error(QStringLiteral("Файл ") + target + QStringLiteral(" не записан: ")
                             + (data::QueryConnection::wasCancelled(e) ? QStringLiteral("вывод отменен.") : errorText(e)));
    }
}
