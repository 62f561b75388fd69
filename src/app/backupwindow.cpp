/*
 * Runs the backup dialog. FormShow fills the fields from the shared settings on each
 * program-initiated show. The mode combo, folder and name fields keep the target label and the
 * external command line current through cbxArcSelChange, updateCommandLine and updateTarget. On
 * the archive button, SaveDB1 checks the input, may ask for a password, confirms overwriting and
 * stores pending edits. runJob then runs data::runBackup on a worker thread while a local event
 * loop keeps a progress window live. The interval and the backup date reach the settings file only
 * after runJob succeeds; while the worker runs, working_ blocks closing and cancelling.
 */
#include "app/backupwindow.h"

#include "app/messagewindow.h"
#include "core/backuprules.h"
#include "core/dates.h"
#include "core/settings.h"
#include "data/datamodule.h"
#include "data/dberror.h"
#include "data/storing.h"
#include "platform/process.h"
#include "widgets/appcontext.h"
#include "widgets/filedialogservice.h"
#include "widgets/messageservice.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// What the external archiver's run tells: empty when it succeeded.
QString runArchiver(const QString& program, const QStringList& arguments, const QString& workFolder)
{
    // Returns empty only when the program started and succeeded. Otherwise the message
    // distinguishes a start failure, a non-zero exit code and an abnormal end. Any error output is
    // appended on a new line, except for a start failure, where it follows the message directly.
    const platform::ProcessResult run = platform::runProgram(program, arguments, -1, workFolder);
    if (!run.started)
        return QStringLiteral("Архиватор ") + program + QStringLiteral(" не запустился: ") + run.errorOutput;
    if (run.succeeded())
        return {};
    QString text = run.finished
                       ? QStringLiteral("Архиватор %1 завершился с ошибкой (код %2).").arg(program).arg(run.exitCode)
                       : QStringLiteral("Архиватор %1 завершился аварийно.").arg(program);
    if (!run.errorOutput.isEmpty())
        text += QLatin1Char('\n') + run.errorOutput;
    return text;
}

}  // namespace

TfmSaveDB::TfmSaveDB(AppContext& context, QWidget* parent) : QDialog(parent), ctx_(context)
{
    setObjectName(QStringLiteral("fmSaveDB"));
    setWindowTitle(QStringLiteral("Сохранение базы данных"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setModal(true);

    auto* grid = new QGridLayout;
    // A row without an extra widget lets its field span columns 1 and 2. With an extra widget, the
    // field keeps column 1 and the extra widget takes column 2. Setting the buddy lets a label
    // mnemonic focus its field.
    auto addRow = [&](int row, const char* labelName, const QString& caption, QWidget* field, QWidget* extra = nullptr) {
        auto* label = new QLabel(caption, this);
        label->setObjectName(QString::fromLatin1(labelName));
        label->setBuddy(field);
        grid->addWidget(label, row, 0);
        grid->addWidget(field, row, 1, 1, extra ? 1 : 2);
        if (extra)
            grid->addWidget(extra, row, 2);
    };
    // The header label spans all three grid columns above the rows.
    lbLastArc = new QLabel(QStringLiteral("Предыдущая архивация:"), this);
    lbLastArc->setObjectName(QStringLiteral("lbLastArc"));
    grid->addWidget(lbLastArc, 0, 0, 1, 3);

    edArcCatalog = new QLineEdit(this);
    edArcCatalog->setObjectName(QStringLiteral("edArcCatalog"));
    sbtnCatArc = new QToolButton(this);
    sbtnCatArc->setObjectName(QStringLiteral("sbtnCatArc"));
    sbtnCatArc->setText(QStringLiteral("..."));
    addRow(1, "lbCatalog", QStringLiteral("Место хранения"), edArcCatalog, sbtnCatArc);

    edFlName = new QLineEdit(this);
    edFlName->setObjectName(QStringLiteral("edFlName"));
    addRow(2, "lbFlName", QStringLiteral("Файл архива:"), edFlName);

    cbxArcSel = new QComboBox(this);
    cbxArcSel->setObjectName(QStringLiteral("cbxArcSel"));
    cbxArcSel->addItems({QStringLiteral("Архиватор внутренний"), QStringLiteral("Архиватор внешний"),
                         QStringLiteral("Не сжимать")});
    addRow(3, "lbTypeArc", QStringLiteral("Метод сжатия:"), cbxArcSel);

    edArc = new QLineEdit(this);
    edArc->setObjectName(QStringLiteral("edArc"));
    addRow(4, "lbArc", QStringLiteral("Архиватор:"), edArc);

    edFullArc = new QLineEdit(this);
    edFullArc->setObjectName(QStringLiteral("edFullArc"));
    addRow(5, "lbFullArc", QStringLiteral("Параметры архивации"), edFullArc);

    seSaveInterval = new QSpinBox(this);
    seSaveInterval->setObjectName(QStringLiteral("seSaveInterval"));
    // Allows 0 to 365 days, the same range as the settings window.
    seSaveInterval->setRange(0, 365);
    addRow(6, "blFreq", QStringLiteral("Интервал (сут):"), seSaveInterval);
    lbTarget = new QLabel(this);
    lbTarget->setObjectName(QStringLiteral("lbTarget"));
    lbTarget->setWordWrap(true);
    lbTarget->setTextInteractionFlags(Qt::TextSelectableByMouse);
    grid->addWidget(lbTarget, 7, 0, 1, 3);
    grid->setColumnStretch(1, 1);
    grid->setColumnMinimumWidth(1, 380);

    bbtnOK1 = new QPushButton(QStringLiteral("Архивация"), this);
    bbtnOK1->setObjectName(QStringLiteral("bbtnOK1"));
    bbtnOK1->setDefault(true);
    bbtnCancel = new QPushButton(QStringLiteral("Отмена"), this);
    bbtnCancel->setObjectName(QStringLiteral("bbtnCancel"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(bbtnOK1);
    buttons->addWidget(bbtnCancel);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addSpacing(8);
    layout->addLayout(buttons);

    connect(bbtnOK1, &QPushButton::clicked, this, &TfmSaveDB::bbtnOK1Click);
    connect(bbtnCancel, &QPushButton::clicked, this, &TfmSaveDB::reject);
    connect(sbtnCatArc, &QToolButton::clicked, this, &TfmSaveDB::sbtnCatArcClick);
    // Programmatic setText emits neither textEdited nor editingFinished. That is why FormShow and
    // sbtnCatArcClick refresh the command line themselves.
    connect(cbxArcSel, &QComboBox::currentIndexChanged, this, &TfmSaveDB::cbxArcSelChange);
    connect(edArcCatalog, &QLineEdit::textEdited, this, &TfmSaveDB::edArcCatalogChange);
    connect(edArcCatalog, &QLineEdit::editingFinished, this, &TfmSaveDB::edArcCatalogChange);
    // textChanged fires on programmatic setText too, while textEdited fires only on typing.
    // nameTyped_ can therefore separate a typed name from a default one.
    connect(edFlName, &QLineEdit::textChanged, this, &TfmSaveDB::updateCommandLine);
    connect(edFlName, &QLineEdit::textEdited, this, [this] { nameTyped_ = true; });
    connect(edArc, &QLineEdit::textChanged, this, &TfmSaveDB::updateCommandLine);
}

TfmSaveDB::~TfmSaveDB() = default;

void TfmSaveDB::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous())
        FormShow();
}

void TfmSaveDB::FormShow()
{
    const core::AppSettings& s = *ctx_.settings;
    lbLastArc->setText(QStringLiteral("Предыдущая архивация: ") +
                       (s.SaveDateRead ? core::toPrintedDate(s.SaveDate) : QStringLiteral("не проводилась")));
    edArcCatalog->setText(s.ArcCatalog);
    // The zip base name for the current date. It feeds the initial command line a few lines below.
    Flarcdate = core::backupZipBaseName(s.CurrDate);
    // Each showing starts over with the default name, so a name typed during an earlier showing no
    // longer pins the mode's name.
    nameTyped_ = false;
    edFlName->setText(defaultName(s.InternalZip ? Mode::InternalZip : Mode::External));
    sArc1 = s.Arc1;
    edArc->setText(sArc1);
    // This sets the command line from the zip base name. For External mode, cbxArcSelChange below
    // rewrites it from the name field.
    arc = core::archiverFilePart(s.ArcCatalog, Flarcdate);
    edFullArc->setText(sArc1 + QLatin1Char(' ') + arc);
    seSaveInterval->setValue(s.SaveInterval);
    {
        // Signals are blocked while the index is set, and the handler is then called once by hand.
        // Without that call, an index equal to the current one would emit nothing and leave the
        // enabled state and target label stale.
        const QSignalBlocker quiet(cbxArcSel);
        cbxArcSel->setCurrentIndex(s.InternalZip ? 0 : 1);
    }
    cbxArcSelChange();
    bbtnOK1->setFocus();
}

void TfmSaveDB::cbxArcSelChange()
{
    // The cast relies on the combo's item order matching Mode: 0 for the built-in zip, 1 for an
    // external archiver, 2 for a plain copy, as FormShow's index mapping also assumes.
    const auto mode = Mode(cbxArcSel->currentIndex());
    edFlName->setEnabled(mode != Mode::Copy);
    edArc->setEnabled(mode == Mode::External);
    edFullArc->setEnabled(mode == Mode::External);
    // A name the physician typed survives mode changes. The signal blocker keeps the default name
    // from also running updateCommandLine, which runs below only for External.
    if (!nameTyped_ && mode != Mode::Copy) {
        const QSignalBlocker quiet(edFlName);
        edFlName->setText(defaultName(mode));
    }
    if (mode == Mode::External)
        updateCommandLine();
    updateTarget();
}

QString TfmSaveDB::defaultName(Mode mode) const
{
    // The built-in zip drops the dots; an archiver keeps them, and a name with a dot also
    // keeps the archiver from adding an extension of its own.
    const QDate day = ctx_.settings->CurrDate;
    return mode == Mode::InternalZip ? core::backupZipBaseName(day) : core::backupDisplayName(day);
}

QString TfmSaveDB::plainCopyName() const
{
    const core::AppSettings& s = *ctx_.settings;
    return core::plainCopyName(QDir::fromNativeSeparators(s.ArcCatalog.trimmed()), databasePath(), s.CurrDate);
}

// Reads the folder from the settings record, which edArcCatalogChange and sbtnCatArcClick keep
// current with the edit. Example: folder "/b/" and name "x" give "/b/x.zip" for the built-in zip
// and "/b/x" for an archiver. A plain copy ignores the name and uses plainCopyName().
QString TfmSaveDB::targetPath() const
{
    const QDir folder(QDir::fromNativeSeparators(ctx_.settings->ArcCatalog.trimmed()));
    const QString name = edFlName->text().trimmed();
    switch (Mode(cbxArcSel->currentIndex())) {
    case Mode::InternalZip:
        return folder.filePath(name + QStringLiteral(".zip"));
    case Mode::External:
        return folder.filePath(name);
    case Mode::Copy:
        break;
    }
    return folder.filePath(plainCopyName());
}

void TfmSaveDB::updateTarget()
{
    const auto mode = Mode(cbxArcSel->currentIndex());
    QString text = QStringLiteral("Будет записан файл: ") + QDir::toNativeSeparators(QDir::cleanPath(targetPath()));
    // Without a dot in the name, the archiver may append its own extension, so the shown path
    // could differ from the file actually written.
    if (mode == Mode::External && !edFlName->text().contains(QLatin1Char('.')))
        text += QStringLiteral(" (архиватор может добавить к имени расширение)");
    if (mode == Mode::Copy && plainCopyName() != QLatin1String(core::kBackupCopyName))
        text += QStringLiteral("\n(под именем main.sqlite в этом каталоге лежит рабочая база данных)");
    lbTarget->setText(text);
    // Only a visible dialog is resized, so that it grows to fit a wrapped second line.
    if (isVisible())
        adjustSize();  // room for the second line
}

// An open connection's path wins over the configured one, so the backup copies the file actually
// in use.
QString TfmSaveDB::databasePath() const
{
    return ctx_.dm && ctx_.dm->myFDConnection1.isOpen() ? ctx_.dm->myFDConnection1.path()
                                                        : ctx_.settings->DataBaseFullPath;
}

// Returns true when nothing would be overwritten or when the physician agrees to replace the file.
bool TfmSaveDB::confirmReplacing(const QString& path)
{
    if (!QFileInfo::exists(path))
        return true;
    return ctx_.messages->confirm(QStringLiteral("Файл %1 уже существует. Заменить его новой копией?")
                                      .arg(QDir::toNativeSeparators(path)));
}

void TfmSaveDB::edArcCatalogChange()
{
    // The settings record changes on each keystroke because targetPath, plainCopyName and SaveDB1
    // read the folder from it, not from the edit.
    ctx_.settings->ArcCatalog = edArcCatalog->text();  // in memory; the settings window writes it
    updateCommandLine();
}

void TfmSaveDB::updateCommandLine()
{
    // The command line is the archiver text, a space, and the file part that
    // core::archiverFilePart derives from the folder and the trimmed name.
    arc = core::archiverFilePart(ctx_.settings->ArcCatalog, edFlName->text().trimmed());
    edFullArc->setText(edArc->text() + QLatin1Char(' ') + arc);
    updateTarget();
}

void TfmSaveDB::sbtnCatArcClick()
{
    const QString folder = ctx_.files->folder(QStringLiteral("Выбор каталога"), edArcCatalog->text());
    // An empty result means the folder choice was cancelled, and nothing changes.
    if (folder.isEmpty())
        return;
    // Stored in native form with a trailing separator, so later joins with a file name need no
    // separator of their own.
    ctx_.settings->ArcCatalog = core::withTrailingSeparator(QDir::toNativeSeparators(folder));
    edArcCatalog->setText(ctx_.settings->ArcCatalog);
    updateCommandLine();
}

// While a job runs, closing and Escape are ignored. The worker and the ticker refer to locals of
// runJob, which has to wait for the worker before it returns.
void TfmSaveDB::closeEvent(QCloseEvent* event)
{
    if (working_)
        event->ignore();
    else
        QDialog::closeEvent(event);
}

void TfmSaveDB::reject()
{
    if (!working_)
        QDialog::reject();
}

void TfmSaveDB::bbtnOK1Click()
{
    // runJob's local event loop still delivers clicks, so a second click during a job returns here
    // instead of starting another.
    if (working_)
        return;
    if (SaveDB1())
        accept();
}

// Posts any row of the two datasets that is being edited or inserted. Unless a transaction is
// open, it then stores both together and puts the patient row back into edit mode. Returns false
// after reporting a storage error.
bool TfmSaveDB::storePendingChanges()
{
    data::Connection& connection = ctx_.dm->myFDConnection1;
    data::Dataset* datasets[] = {ctx_.dm->fdqMain, ctx_.dm->fdqData};
    try {
        for (data::Dataset* ds : datasets) {
            if (ds->isOpen() && (ds->state() == data::Dataset::State::Edit || ds->state() == data::Dataset::State::Insert))
                ds->post();
        }
        // A window that edits in a transaction of its own stores its work when it closes; the
        // backup then holds what was committed before.
        if (connection.inTransaction())
            return true;
        data::storeTogether(connection, {ctx_.dm->fdqMain, ctx_.dm->fdqData});
        // The patient row is edited in place in the main window, as before the backup.
        if (ctx_.dm->fdqMain->isOpen() && ctx_.dm->fdqMain->recordCount() > 0)
            ctx_.dm->fdqMain->edit();
    } catch (const std::exception& e) {
        ctx_.messages->error(data::errorText(e));  // the store rolled its own transaction back
        return false;
    }
    return true;
}

// The steps run in a fixed order: input checks and the archiver lookup, then the password, then
// the overwrite question, all before any data is written. Pending edits are stored before the copy
// so the backup includes them. Only a successful job touches the settings.
bool TfmSaveDB::SaveDB1()
{
    core::AppSettings& s = *ctx_.settings;
    const auto mode = Mode(cbxArcSel->currentIndex());
    const QString folder = s.ArcCatalog.trimmed();
    if (folder.isEmpty()) {
        ctx_.messages->warning(QStringLiteral("Не указано место хранения архива."));
        return false;
    }
    data::BackupJob job;
    job.mode = mode;
    job.folder = QDir::fromNativeSeparators(folder);
    job.database = databasePath();
    job.zipBaseName = edFlName->text().trimmed();
    job.copyName = plainCopyName();
    // For the zip and archiver modes, the name must be non-empty and free of both kinds of
    // separator, so the file cannot escape the backup folder. A plain copy ignores the name.
    if (mode != Mode::Copy &&
        (job.zipBaseName.isEmpty() || job.zipBaseName.contains(QLatin1Char('/')) ||
         job.zipBaseName.contains(QLatin1Char('\\')))) {
        ctx_.messages->warning(QStringLiteral("Укажите имя файла архива без каталога."));
        return false;
    }
    if (mode == Mode::External) {
        const core::ArchiverCommand command = core::splitArchiverCommand(edFullArc->text());
        const QString program = platform::findProgram(command.program);
        if (program.isEmpty()) {
            ctx_.messages->warning(QStringLiteral("Архиватор ") + command.program +
                                   QStringLiteral(" не найден. Уточните настройки."));
            return false;
        }
        // Captures the program, arguments and folder by value because the archiver runs later on
        // the worker thread. The work folder it receives comes from the backup job, and
        // core::archiverArgumentsIn adapts the arguments to it.
        job.archiver = [program, arguments = command.arguments, folder = job.folder](const QString& work) {
            return runArchiver(program, core::archiverArgumentsIn(arguments, folder, work), work);
        };
    }
    if (s.EncryptBackup && !askEncryption(job))
        return false;
    if (!confirmReplacing(targetPath()))
        return false;
    if (ctx_.dm && ctx_.dm->myFDConnection1.isOpen() && !storePendingChanges())
        return false;
    if (!runJob(job))
        return false;

    // The interval is taken into the in-memory record only once the backup has succeeded.
    s.SaveInterval = seSaveInterval->value();
    // The record keeps the date read at start: the check at closing compares with that one.
    core::AppSettings written = s;
    // Only the copy carries today's date, together with the new interval.
    written.SaveDate = s.CurrDate;
    QString error;
    // A failed write is reported, but the backup itself stands, so the method still returns true.
    if (!core::updateSettingsFile(s.Dir + QString::fromLatin1(core::kIniFileName), core::writeBackupKeys, written,
                                  &error))
        ctx_.messages->error(QStringLiteral("Архив сохранён, но дата архивации не записана в файл настроек: ") + error);
    // A first backup: its date is the start's, which the record already holds.
    s.SaveDateRead = true;
    return true;
}

bool TfmSaveDB::askEncryption(data::BackupJob& job)
{
    // Only the built-in zip can encrypt, so any other mode stops here with a warning.
    if (job.mode != Mode::InternalZip) {
        // An unencrypted copy where one was asked for would be a failure passed off as success.
        ctx_.messages->warning(QStringLiteral("Шифровать копию умеет только внутренний архиватор. Выберите "
                                              "«Архиватор внутренний» или снимите «Шифровать резервные копии» в "
                                              "настройках программы."));
        return false;
    }
    // A missing callback or a cancelled dialog both give an empty password, which aborts the
    // backup.
    const QString password = ctx_.askBackupPassword ? ctx_.askBackupPassword(this) : QString();
    if (password.isEmpty())
        return false;
    // The password is handed to the job as UTF-8 bytes.
    job.password = password.toUtf8();
    return true;
}

bool TfmSaveDB::runJob(data::BackupJob& job)
{
    // progress is written by the worker and read by the ticker every 100 ms. The stop button
    // reaches it through cancel(). outcome is filled only by the worker.
    data::BackupProgress progress;
    data::BackupOutcome outcome;
    TfmMessage message(this);
    message.offerStop([&progress] { progress.cancel(); });
    message.ShowMess(QStringLiteral(" Сохранение базы данных..."));
    message.setProgress(0);

    // working_ is set before the loop starts, so that closeEvent, reject and bbtnOK1Click refuse
    // to act during the job.
    working_ = true;
    QEventLoop loop;
    // The worker captures job, progress and outcome by reference. The loop, then wait() before
    // delete, keep all of them alive until the thread has fully ended.
    QThread* worker = QThread::create([&] { outcome = data::runBackup(job, progress); });
    connect(worker, &QThread::finished, &loop, &QEventLoop::quit);
    QTimer ticker;
    connect(&ticker, &QTimer::timeout, &message, [&] {
        message.setProgress(progress.permille());
        const QString stage = progress.stage();
        // A stage text, when there is one, goes on a second line under the fixed caption.
        if (!stage.isEmpty())
            message.Label1->setText(QStringLiteral(" Сохранение базы данных...\n") + stage);
    });
    ticker.start(100);
    worker->start();
    loop.exec();
    worker->wait();
    delete worker;
    working_ = false;
    message.close();

    if (!outcome.ok) {
        ctx_.messages->error(QStringLiteral("Архивация не выполнена.\n") + outcome.error);
        return false;
    }
    lastResult_ = outcome.result;
    // A copy saved under a name other than the usual one gets an explicit notice of where it went,
    // because the working database lies under main.sqlite in that folder.
    if (job.mode == Mode::Copy && job.copyName != QLatin1String(core::kBackupCopyName))
        ctx_.messages->information(QStringLiteral("Копия базы данных сохранена в файле %1: под именем main.sqlite в "
                                                  "этом каталоге лежит рабочая база данных.")
                                       .arg(QDir::toNativeSeparators(outcome.result)));
    return true;
}

// Does nothing without settings or when no backup is due. Otherwise it shows the dialog modally,
// and its result is not used.
void offerBackupIfDue(AppContext& context, QWidget* parent)
{
    if (!context.settings || !core::isBackupDue(*context.settings))
        return;
    TfmSaveDB window(context, parent);
    window.exec();
}
