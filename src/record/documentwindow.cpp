/*
 * Attaches a file from the configured documents folder to the current record of fdqData and can
 * give it a generated name. Each showing that the program starts (not one from the window system)
 * runs FormShow. It fills the date from the record, the surname from fdqMain and the folder from
 * the settings, raises the settings counter nmb1 and begins the window transaction. The physician
 * picks a file with sbtnFile and may ask for a name with sbtnRename; btnDocAdd then runs attach.
 * attach checks the entries, renames the file in steps around storeLink, and storeLink writes four
 * fields and commits. Closing always goes through done and FormClose, so an uncommitted change is
 * settled there, and the destructor leaves the transaction.
 */
#include "record/documentwindow.h"

#include "core/dates.h"
#include "core/documentnames.h"
#include "core/filerename.h"
#include "core/recordkinds.h"
#include "core/settings.h"
#include "data/datamodule.h"
#include "data/dberror.h"
#include "record/calendarshow.h"
#include "widgets/appcontext.h"
#include "widgets/filedialogservice.h"
#include "widgets/fileview.h"
#include "widgets/icons.h"
#include "widgets/messageservice.h"
#include "widgets/toolcommand.h"

#include <QComboBox>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QToolButton>
#include <QVBoxLayout>
#include <utility>

using data::errorText;

namespace {

// The kinds a document can be of (visits and treatment are not documents), key and label.
constexpr std::pair<const char*, const char*> kDocumentKinds[] = {
    {"ecg", "ЭКГ"},         {"holter", "холтер/АДсут"}, {"event", "ЭКГ событие"}, {"abpm", "АДсут"},
    {"doc", "документ"},    {"test", "тест"},           {"tee", "ЭхоКГ"},         {"us", "УЗИ"},
    {"chemistry", "биохимия"}, {"lipid", "липиды"},     {"blood", "ОАК"},         {"stress", "стресс"},
    {"rh", "лучевая Ds"},   {"case", "выписка"},        {"consult", "консультация"}, {"surgery", "хирургия"},
    {"spiro", "спирография"}, {"endo", "эндоскопия"},   {"thyr", "ЩЖ"},           {"diabetes", "глюкоза"},
    {"urine", "моча"},      {"diary", "дневник"},       {"inform", "информация"}, {"psy", "душа"},
    {"inr", "МНО"},
};

// Every folder-and-name path in this file is built through this one helper, so the window joins
// names to folders in a single way.
QString joined(const QString& folder, const QString& name)
{
    return widgets::documentPath(folder, name);
}
}  // namespace

// The transaction is bound to the diary dataset fdqData here, but it is begun only on each
// showing, in FormShow.
TfmInputFile::TfmInputFile(AppContext& context, QWidget* parent)
    : QDialog(parent), ctx_(context), transaction_(context, *context.dm->fdqData)
{
    setObjectName(QStringLiteral("fmInputFile"));
    setWindowTitle(QStringLiteral("Добавить и переименовать документ"));

    auto edit = [](const char* name) {
        auto* e = new QLineEdit;
        e->setObjectName(QString::fromLatin1(name));
        return e;
    };
    edOldFile = edit("edOldFile");
    edOutFile = edit("edOutFile");
    edDocCatalog = edit("edDocCatalog");
    // The record keeps a bare name looked up in the configured folder, so the folder is shown only.
    edDocCatalog->setReadOnly(true);
    edFam = edit("edFam");
    medDate = edit("medDate");
    // The mask holds the date to the shape core expects; storedDate turns the typed text into the
    // stored form.
    medDate->setInputMask(QString::fromLatin1(core::kDateInputMask));
    edComment = edit("edComment");

    sbtnFile = iconToolButton("sbtnFile", QStringLiteral("Выбрать документ"), QStringLiteral("attach-document"));
    sbtnDocShow = iconToolButton("sbtnDocShow", QStringLiteral("Показать документ"), QStringLiteral("show-document"));
    sbtnRename = iconToolButton("sbtnRename", QStringLiteral("Переименовать файл"), QStringLiteral("rename-document"));
    sbtnCurrDate = iconToolButton("sbtnCurrDate", QStringLiteral("Текущая дата"), QStringLiteral("sort-date"));
    sbtnCalend = iconToolButton("sbtnCalend", QStringLiteral("Выбор даты"), QStringLiteral("calendar"));

    dbcbxTypeEh = new QComboBox;
    dbcbxTypeEh->setObjectName(QStringLiteral("dbcbxTypeEh"));
    // 26 is more than the 25 kinds in kDocumentKinds, so the whole list opens without a scroll
    // bar.
    dbcbxTypeEh->setMaxVisibleItems(26);
    // Each item carries its key as item data; currentData() is what generatedName and storeLink
    // use, while the label is only shown.
    for (const auto& [key, label] : kDocumentKinds)
        dbcbxTypeEh->addItem(widgets::recordKindIcon(core::recordKindIndex(QString::fromLatin1(key))),
                             QString::fromUtf8(label), QString::fromLatin1(key));

    btnDocAdd = new QPushButton(widgets::commandIcon(QStringLiteral("add-rename-document")),
                                QStringLiteral("Добавить документ"));
    btnDocAdd->setObjectName(QStringLiteral("btnDocAdd"));
    btnOK = new QPushButton(widgets::commandIcon(QStringLiteral("exit")), QStringLiteral("Выход"));
    btnOK->setObjectName(QStringLiteral("btnOK"));
    // With auto-default off, Enter typed in a field presses neither Add nor Exit, so a half-filled
    // form is not stored or closed by accident.
    for (QPushButton* b : {btnDocAdd, btnOK})
        b->setAutoDefault(false);

    auto* grid = new QGridLayout;
    int row = 0;
    // Each row is a caption in column 0 (its buddy the field), the field in column 1 and its tool
    // buttons in column 2, packed left by the stretch; row moves on by one per call.
    auto addRow = [&](const QString& caption, QWidget* field, std::initializer_list<QToolButton*> buttons) {
        auto* label = new QLabel(caption);
        label->setBuddy(field);
        grid->addWidget(label, row, 0);
        grid->addWidget(field, row, 1);
        auto* box = new QHBoxLayout;
        box->setSpacing(0);
        for (QToolButton* b : buttons)
            box->addWidget(b);
        box->addStretch();
        grid->addLayout(box, row, 2);
        ++row;
    };
    addRow(QStringLiteral("Исходный файл"), edOldFile, {sbtnFile, sbtnDocShow});
    addRow(QStringLiteral("Выходной файл"), edOutFile, {sbtnRename});
    addRow(QStringLiteral("Каталог"), edDocCatalog, {});
    addRow(QStringLiteral("Фамилия"), edFam, {});
    addRow(QStringLiteral("Дата"), medDate, {sbtnCurrDate, sbtnCalend});
    addRow(QStringLiteral("Вид информации"), dbcbxTypeEh, {});
    addRow(QStringLiteral("Комментарий"), edComment, {});
    // Only the field column takes extra width when the window is widened.
    grid->setColumnStretch(1, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnDocAdd);
    buttons->addStretch();
    buttons->addWidget(btnOK);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addStretch();
    layout->addLayout(buttons);

    connect(sbtnFile, &QToolButton::clicked, this, &TfmInputFile::sbtnFileClick);
    connect(sbtnDocShow, &QToolButton::clicked, this, &TfmInputFile::sbtnDocShowClick);
    connect(sbtnRename, &QToolButton::clicked, this, &TfmInputFile::sbtnRenameClick);
    connect(sbtnCurrDate, &QToolButton::clicked, this, &TfmInputFile::sbtnCurrDateClick);
    connect(sbtnCalend, &QToolButton::clicked, this, &TfmInputFile::sbtnCalendClick);
    connect(btnDocAdd, &QPushButton::clicked, this, &TfmInputFile::btnDocAddClick);
    // Exit goes through accept and so through done(), which means FormClose settles the
    // transaction before the window can close.
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    resize(560, sizeHint().height());
}

TfmInputFile::~TfmInputFile()
{
    // Leaving here covers a transaction still open when the window is destroyed without a normal
    // close.
    transaction_.leave();
}

// Without settings the folder is empty, and sbtnFileClick then warns for any chosen file because
// the empty folder has no canonical path.
QString TfmInputFile::folder() const { return ctx_.settings ? ctx_.settings->DocCatalog : QString(); }

void TfmInputFile::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Only a showing the program asks for runs FormShow; a spontaneous show from the window system
    // (restoring a minimised window, say) would otherwise bump nmb1 again and begin the
    // transaction a second time.
    if (!event->spontaneous())
        FormShow();
}

void TfmInputFile::FormShow()
{
    // The counter goes up once per showing and is passed to generatedDocumentName, so names
    // generated in different showings get different numbers.
    if (ctx_.settings)
        ++ctx_.settings->nmb1;
    const TdmDoctor& dm = *ctx_.dm;
    const bool hasRecord = dm.fdqData->isOpen() && dm.fdqData->currentRow() >= 0;
    // With no open diary or no current row the date field starts empty, and attach will refuse it
    // until a date is entered.
    medDate->setText(core::shownDate(hasRecord ? dm.fdqData->asString(QStringLiteral("DATEINVEST")) : QString()));
    dbcbxTypeEh->setCurrentIndex(0);
    edOutFile->clear();
    edDocCatalog->setText(folder());
    edFam->setText(dm.fdqMain->isOpen() && dm.fdqMain->currentRow() >= 0 ? dm.fdqMain->asString(QStringLiteral("Fam"))
                                                                         : QString());
    // The transaction begins only after the fields are filled from the records.
    transaction_.begin();
    edOldFile->setFocus();
}

void TfmInputFile::done(int result)
{
    // When FormClose fails, QDialog::done is never called, so neither accept nor reject closes the
    // window.
    if (!FormClose())
        return;  // stays open; what was entered waits for another try
    QDialog::done(result);
}

bool TfmInputFile::FormClose()
{
    // commitOnClose settles the pending changes with the physician; only its Kept outcome holds
    // the window open, and done() depends on that.
    return transaction_.commitOnClose(
               QStringLiteral("Изменения записи дневника не сохранены. Закрыть окно без сохранения?"))
        != WindowTransaction::Closing::Kept;
}

QString TfmInputFile::storedDate() const
{
    // A date that does not parse (such as "31.02.2020") is returned as typed, and attach rejects
    // it through fromStoredDate.
    return core::storedFromShown(medDate->text()).value_or(medDate->text());
}

QString TfmInputFile::generatedName()
{
    // The source reduced to its bare name; the extension in lower case, as names are kept.
    edOldFile->setText(QFileInfo(edOldFile->text().trimmed()).fileName());
    // Besides returning the name, the method rewrites edOldFile to the bare file name and leaves
    // the lower-case extension in FileExt for later reads.
    FileExt = core::extensionWithDot(edOldFile->text()).toLower();
    // The generator takes the surname, the stored date, the kind key, the showing counter (0
    // without settings) and the extension.
    return core::generatedDocumentName(edFam->text(), storedDate(), dbcbxTypeEh->currentData().toString(),
                                       ctx_.settings ? ctx_.settings->nmb1 : 0, FileExt);
}

void TfmInputFile::sbtnFileClick()
{
    try {
        // The filter string pairs a caption with its patterns, separated by "|", as the file
        // dialog service reads it.
        const QString chosen = ctx_.files->openFile(QStringLiteral("Выбор файла"), folder(),
                                                    QStringLiteral("все файлы|*.*|сканы|*.jpg;*.png|"
                                                                   "документы|*.pdf;*.doc;*.docx"));
        QString name;
        if (!chosen.isEmpty()) {
            // Names are kept in lower case; where the file system tells cases apart and only the
            // name as it is exists, that name is kept so the file is still found.
            name = QFileInfo(chosen).fileName();
            const QString lower = name.toLower();
            // For example, "Scan.PDF" becomes "scan.pdf" when "scan.pdf" can be found in that
            // folder, which is always so on a case-insensitive file system; on a case-sensitive
            // one holding only "Scan.PDF", the name stays as it is.
            if (lower == name || QFileInfo::exists(joined(QFileInfo(chosen).absolutePath(), lower)))
                name = lower;
            // Canonical paths are compared, so a link or a ".." in either path does not hide a
            // file that lies elsewhere; a file outside the folder still gets its name entered, and
            // attach then looks for that name inside the folder.
            const QString folderPath = QFileInfo(folder()).canonicalFilePath();
            if (folderPath.isEmpty() || QFileInfo(chosen).absoluteDir().canonicalPath() != folderPath)
                ctx_.messages->warning(QStringLiteral("Документ должен лежать в папке документов %1. "
                                                      "Положите файл %2 в эту папку и выберите его снова.")
                                           .arg(QDir::toNativeSeparators(folder()), QDir::toNativeSeparators(chosen)));
        }
        // A cancelled choice leaves an empty chosen path, so the field is cleared.
        edOldFile->setText(name);
        // The diary record is put into editing even when the choice was cancelled; a failure of
        // this call lands in the catch below.
        ctx_.dm->fdqData->edit();
    } catch (const std::exception& e) {
        ctx_.messages->error(QStringLiteral("Ошибка ввода данных: ") + errorText(e));
    }
}

void TfmInputFile::sbtnDocShowClick()
{
    const QString name = edOldFile->text().trimmed();
    const QString path = joined(folder(), name);
    // Only a bare name is opened, so a typed path cannot show a file outside the documents folder.
    if (core::isBareFileName(name) && QFileInfo(path).isFile())
        widgets::FileView(ctx_, path, name);
    else
        ctx_.messages->warning(QStringLiteral("Файл ") + path + QStringLiteral(" не найден!"));
}

void TfmInputFile::sbtnCurrDateClick()
{
    medDate->setText(core::toPrintedDate(QDate::currentDate()));
    // Focus moves to Add so the next Enter-free step is a single click.
    btnDocAdd->setFocus();
}

void TfmInputFile::sbtnCalendClick()
{
    TfmCalendarShow calendar(ctx_, this);
    // The date is taken once the calendar closes, whichever way it was closed.
    calendar.exec();
    medDate->setText(core::shownDate(calendar.GetDate()));
}

void TfmInputFile::sbtnRenameClick()
{
    edOutFile->setText(generatedName());
    btnDocAdd->setFocus();
}

void TfmInputFile::btnDocAddClick()
{
    // A successful attach closes the window through accept and done(), so FormClose still runs
    // afterwards.
    if (attach())
        accept();
}

bool TfmInputFile::attach()
{
    NewFileName = edOutFile->text().trimmed();
    OldFileName = edOldFile->text().trimmed();
    // The folder is the one shown at this showing, read from the read-only field rather than from
    // the settings again.
    const QString catalog = edDocCatalog->text();
    const QString source = joined(catalog, OldFileName);
    if (!core::isBareFileName(OldFileName) || !QFileInfo(source).isFile()) {
        ctx_.messages->warning(QStringLiteral("Файл ") + source + QStringLiteral(" не найден!"));
        return false;
    }
    // An empty output name is generated at this point, so Add works without pressing sbtnRename
    // first.
    if (NewFileName.isEmpty())
        NewFileName = generatedName();
    // A typed name must not carry the file out of the documents folder.
    if (!core::isBareFileName(NewFileName)) {
        ctx_.messages->warning(QStringLiteral("Недопустимое имя файла \"") + NewFileName
                               + QStringLiteral("\": имя не должно содержать папку, \"/\", \"\\\" или \"..\"."));
        return false;
    }
    // The check runs on the stored form, so a masked but impossible date is caught before any file
    // is touched.
    if (!core::fromStoredDate(storedDate()).isValid()) {
        ctx_.messages->warning(core::invalidDateMessage(medDate->text()));
        return false;
    }
    data::Dataset& diary = *ctx_.dm->fdqData;
    // The record is checked only after all entries pass, so no file is renamed for a diary that
    // has no current row.
    if (!diary.isOpen() || diary.currentRow() < 0) {
        ctx_.messages->warning(QStringLiteral("Нет записи дневника, к которой можно добавить документ."));
        return false;
    }
    // The file takes its new name in steps around storing the record, so the link never names a
    // missing file: not after a failed store (a full disk, a lock), not after a crash.
    core::FileRename rename(source, joined(catalog, NewFileName));
    // When the name is unchanged, no file operation happens and only the link is stored.
    const bool renaming = NewFileName != OldFileName;
    if (renaming) {
        QString error;
        if (!rename.start(&error)) {
            ctx_.messages->warning(QStringLiteral("Переименование невозможно: ошибка: ") + error);
            return false;
        }
    }
    if (!storeLink(diary)) {
        // If the rename cannot be undone, the record keeps its old name (storeLink restored it)
        // while the file has the new one, and the message tells the physician so.
        if (renaming && !rename.undo())
            ctx_.messages->warning(QStringLiteral("Файл %1 остался под именем %2: запись указывает на прежнее имя.")
                                       .arg(QDir::toNativeSeparators(source), NewFileName));
        return false;
    }
    // The rename is finished only after the commit succeeded, which completes the sequence start,
    // store, finish.
    if (renaming)
        rename.finish();
    return true;
}

bool TfmInputFile::storeLink(data::Dataset& diary)
{
    // fields and values are parallel lists, so index i of one always pairs with index i of the
    // other.
    const QStringList fields{QStringLiteral("File_Pic"), QStringLiteral("Type1"), QStringLiteral("TEST"),
                             QStringLiteral("DATEINVEST")};
    const QVariantList values{NewFileName, dbcbxTypeEh->currentData().toString(), edComment->text(), storedDate()};
    // A transaction that could not start again after an earlier failure stores nothing: no
    // store may be taken for done without one.
    if (!transaction_.active() && !transaction_.begin())
        return false;
    QVariantList before;
    try {
        // The old values are read before editing so that restoreFields can put back exactly what
        // was there.
        for (const QString& field : fields)
            before << diary.fieldByName(field);
        diary.edit();
        for (int i = 0; i < fields.size(); ++i)
            diary.setFieldValue(fields[i], values[i]);
    } catch (const std::exception& e) {
        // A failure midway through the writes leaves some fields new and some old, so everything
        // read so far is restored.
        restoreFields(diary, fields, before);
        ctx_.messages->error(errorText(e));
        return false;
    }
    if (transaction_.commit())
        return true;
    // The message said why; the record goes back to the name the file keeps, and the window
    // stays open for another try.
    transaction_.begin();
    restoreFields(diary, fields, before);
    return false;
}

void TfmInputFile::restoreFields(data::Dataset& diary, const QStringList& fields, const QVariantList& values)
{
    try {
        // Only as many fields as were read are written back; when reading stopped at the third
        // field, the first two are restored.
        for (int i = 0; i < values.size(); ++i)
            diary.setFieldValue(fields[i], values[i]);
    } catch (...) {
        // The record could not even be read: nothing of the new link reached it.
    }
}
