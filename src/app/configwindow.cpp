/*
 * Builds the settings dialog as six tabs of named fields. FormShow fills them from the shared
 * AppSettings on each program-initiated show. On Сохранить, bbtnOK1Click copies the fields back
 * into the record and writes the configuration keys to the ini file, accepting only when the write
 * succeeds. The password field never shows the stored hash: an empty entry keeps the old hash, and
 * a new entry is hashed. Three folder fields go through setFolder, which resolves each against the
 * program folder and records how a relative folder was typed. The download tab drives a
 * DatabaseDownload owned by the dialog; its progress and finished signals update the bar and
 * buttons, and done() cancels it.
 */
#include "app/configwindow.h"

#include "app/databasedownload.h"
#include "core/backuprules.h"
#include "core/passwordhash.h"
#include "core/settings.h"
#include "widgets/appcontext.h"
#include "widgets/filedialogservice.h"
#include "widgets/messageservice.h"
#include "widgets/spellservice.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QShowEvent>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// Sets the object name and returns the same pointer, so creating and naming a widget fit in one
// expression.
template <typename T>
T* named(T* widget, const char* name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

QLineEdit* edit(QWidget* parent, const char* name) { return named(new QLineEdit(parent), name); }

QToolButton* chooser(QWidget* parent, const char* name, const QString& text = QStringLiteral("..."))
{
    auto* button = named(new QToolButton(parent), name);
    button->setText(text);
    return button;
}

// An edit with its button to the right.
QWidget* withButton(QWidget* parent, QWidget* field, QWidget* button)
{
    // Zero margins keep the row aligned with the plain form rows, and stretch 1 gives the field
    // all spare width.
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(field, 1);
    layout->addWidget(button);
    return row;
}

// Equal stretch makes each widget take the same share of the row.
QWidget* pair(QWidget* parent, std::initializer_list<QWidget*> fields)
{
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    for (QWidget* field : fields)
        layout->addWidget(field, 1);
    return row;
}

void toggleMask(QLineEdit* field)
{
    field->setEchoMode(field->echoMode() == QLineEdit::Password ? QLineEdit::Normal : QLineEdit::Password);
}

// A folder typed here takes effect at once and means what it will at the next start: empty is
// the program folder, a relative one lies in it, all end with a separator. The file keeps the
// spelling of a relative folder, so it stays relative there.
void setFolder(core::AppSettings& s, QString core::AppSettings::*field, const char* key, const QString& typed)
{
    const QString text = typed.trimmed();
    const QString resolved = core::inProgramFolder(s.Dir, text, true);
    // A value that resolves to what is already stored leaves pathsAsWritten alone, so an earlier
    // spelling from the file survives.
    if (resolved != s.*field)
        s.pathsAsWritten.insert(QString::fromLatin1(key), QDir::isAbsolutePath(text) ? resolved : text);
    s.*field = resolved;
}

}  // namespace

TfmConfig::TfmConfig(AppContext& context, QWidget* parent) : QDialog(parent), ctx_(context)
{
    setObjectName(QStringLiteral("fmConfig"));
    setWindowTitle(QStringLiteral("Настройка программы"));
    // Stays on top of the other windows while open.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint);
    setModal(true);
    resize(620, 430);

    pcConfig = named(new QTabWidget(this), "pcConfig");
    pcConfig->addTab(generalPage(), QStringLiteral("Общий"));
    pcConfig->addTab(foldersPage(), QStringLiteral("Каталоги"));
    pcConfig->addTab(headerPage(), QStringLiteral("Заголовок отчета"));
    pcConfig->addTab(signaturePage(), QStringLiteral("Подпись в отчете"));
    pcConfig->addTab(backupPage(), QStringLiteral("Архивация "));
    pcConfig->addTab(downloadPage(), QStringLiteral("Скачать"));

    bbtnOK1 = named(new QPushButton(QStringLiteral("Сохранить"), this), "bbtnOK1");
    bbtnOK1->setDefault(true);
    bbtnCancel = named(new QPushButton(QStringLiteral("Отмена"), this), "bbtnCancel");
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(bbtnOK1);
    buttons->addWidget(bbtnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pcConfig, 1);
    layout->addLayout(buttons);

    connect(bbtnOK1, &QPushButton::clicked, this, &TfmConfig::bbtnOK1Click);
    connect(bbtnCancel, &QPushButton::clicked, this, &TfmConfig::reject);

    // Parented to the dialog, the download is deleted with it.
    download_ = new DatabaseDownload(this);
    connect(download_, &DatabaseDownload::progress, this, [this](qint64 received, qint64 total) {
        if (total > 0) {
            // Kilobytes keep a file over 2 GB inside the bar's int range.
            ProgressBar1->setRange(0, int(total / 1024) + 1);
            ProgressBar1->setValue(int(received / 1024));
        } else {
            ProgressBar1->setRange(0, 0);  // length unknown: a busy bar
        }
    });
    connect(download_, &DatabaseDownload::finished, this, &TfmConfig::downloadFinished);
    // Without a password callback in the context, the download gets an empty password.
    download_->askPassword = [this] { return ctx_.askArchivePassword ? ctx_.askArchivePassword(this) : QString(); };
}

TfmConfig::~TfmConfig() = default;

QWidget* TfmConfig::generalPage()
{
    auto* page = new QWidget;
    auto* form = new QFormLayout(page);
    mePassword = edit(page, "mePassword");
    mePassword->setEchoMode(QLineEdit::Password);
    sbtnViewPass = chooser(page, "sbtnViewPass", QStringLiteral("Показать"));
    sbtnViewPass->setToolTip(QStringLiteral("Показать / скрыть пароль"));
    connect(sbtnViewPass, &QToolButton::clicked, this, [this] { toggleMask(mePassword); });
    form->addRow(QStringLiteral("Пароль"), withButton(page, mePassword, sbtnViewPass));
    cbxPass = named(new QCheckBox(QStringLiteral("Включить защиту:"), page), "cbxPass");
    cbxPass->setLayoutDirection(Qt::RightToLeft);  // the box after its text
    connect(cbxPass, &QCheckBox::clicked, this, &TfmConfig::cbxPassClick);
    form->addRow(QString(), cbxPass);
    cbxSpellCheck = named(new QCheckBox(QStringLiteral("Проверять орфографию"), page), "cbxSpellCheck");
    form->addRow(QString(), cbxSpellCheck);
    seLockMinutes = named(new QSpinBox(page), "seLockMinutes");
    // Ranges from 0 to core::kMaxLockMinutes, where 0 is shown as "никогда".
    seLockMinutes->setRange(0, core::kMaxLockMinutes);
    seLockMinutes->setSpecialValueText(QStringLiteral("никогда"));
    seLockMinutes->setToolTip(QStringLiteral("Без ввода с клавиатуры и мыши столько минут программа закрывается "
                                             "окном пароля (при включённой защите)"));
    form->addRow(QStringLiteral("Блокировать через (мин)"), seLockMinutes);
    edSender = edit(page, "edSender");
    form->addRow(QStringLiteral("Направитель (перечислить через запятую)"), edSender);
    edCity = edit(page, "edCity");
    form->addRow(QStringLiteral("Города (перечислить через запятую)"), edCity);
    edOutpatients = edit(page, "edOutpatients");
    form->addRow(QStringLiteral("Поликлиники (перечислить через запятую)"), edOutpatients);
    edTitlePage = edit(page, "edTitlePage");
    sbtnTitlePage = chooser(page, "sbtnTitlePage");
    connect(sbtnTitlePage, &QToolButton::clicked, this, [this] {
        const QString path = ctx_.files->openFile(QStringLiteral("Выбор шаблона титульной страницы"), ctx_.settings->Dir,
                                                  QStringLiteral("*.docx|*.docx|*.doc|*.doc"));
        if (!path.isEmpty())
            edTitlePage->setText(QDir::toNativeSeparators(path));
    });
    form->addRow(QStringLiteral("Титульный лист"), withButton(page, edTitlePage, sbtnTitlePage));
    cbxIsExternalGrView = named(new QCheckBox(page), "cbxIsExternalGrView");
    connect(cbxIsExternalGrView, &QCheckBox::clicked, this, &TfmConfig::cbxIsExternalGrViewClick);
    edGraphView = edit(page, "edGraphView");
    sbtnGraphView = chooser(page, "sbtnGraphView");
    connect(sbtnGraphView, &QToolButton::clicked, this, [this] {
        const QString path = ctx_.files->openFile(QStringLiteral("Выбор файла"), QStringLiteral("/usr/bin"),
                                                  QStringLiteral("*|*"));
        if (!path.isEmpty())
            edGraphView->setText(QDir::toNativeSeparators(path));
    });
    auto* viewer = withButton(page, edGraphView, sbtnGraphView);
    // Puts the check box before the path edit. The cast holds because withButton always builds a
    // QHBoxLayout.
    static_cast<QHBoxLayout*>(viewer->layout())->insertWidget(0, cbxIsExternalGrView);
    form->addRow(QStringLiteral("Просмотрщик рисунков"), viewer);
    return page;
}

QWidget* TfmConfig::foldersPage()
{
    auto* page = new QWidget;
    auto* form = new QFormLayout(page);
    // The references let the helper assign the member pointers. target copies the pointer, so the
    // click handler does not capture a reference to a parameter that goes out of scope.
    auto folderRow = [&](const QString& label, QLineEdit*& field, const char* name, QToolButton*& button,
                         const char* buttonName) {
        field = edit(page, name);
        button = chooser(page, buttonName);
        QLineEdit* target = field;
        connect(button, &QToolButton::clicked, this, [this, target] { chooseFolder(target); });
        form->addRow(label, withButton(page, field, button));
    };
    folderRow(QStringLiteral("Каталог отчетов"), edReportCat, "edReportCat", sbtnReportCat1, "sbtnReportCat1");
    folderRow(QStringLiteral("Каталог документов"), edDocCat, "edDocCat", sbtnDocCat, "sbtnDocCat");
    edDataBase = edit(page, "edDataBase");
    sbtnDataBase = chooser(page, "sbtnDataBase");
    connect(sbtnDataBase, &QToolButton::clicked, this, [this] {
        const QString path = ctx_.files->openFile(QStringLiteral("Выбор базы данных"), ctx_.settings->Dir,
                                                  QStringLiteral("*.sqlite|*.sqlite|*.*|*.*"));
        if (!path.isEmpty())
            edDataBase->setText(QFileInfo(path).fileName());
    });
    form->addRow(QStringLiteral("База данных"), withButton(page, edDataBase, sbtnDataBase));
    folderRow(QStringLiteral("Каталог базы данных"), edDBCat, "edDBCat", sbtnProgramCat1, "sbtnProgramCat1");
    auto* note = new QLabel(QStringLiteral("Новая база данных и каталоги действуют со следующего запуска программы."), page);
    note->setWordWrap(true);
    form->addRow(note);
    return page;
}

QWidget* TfmConfig::headerPage()
{
    auto* page = new QWidget;
    auto* form = new QFormLayout(page);
    cbxGraphTitle = named(new QCheckBox(page), "cbxGraphTitle");
    edGraphTitle = edit(page, "edGraphTitle");
    sbtnPicTitle = chooser(page, "sbtnPicTitle");
    connect(sbtnPicTitle, &QToolButton::clicked, this, [this] {
        const QString path = ctx_.files->openFile(QStringLiteral("Выбор файла"), ctx_.settings->Dir, QStringLiteral("*.*|*.*"));
        if (!path.isEmpty())
            edGraphTitle->setText(QDir::toNativeSeparators(path));
    });
    auto* picture = withButton(page, edGraphTitle, sbtnPicTitle);
    static_cast<QHBoxLayout*>(picture->layout())->insertWidget(0, cbxGraphTitle);
    form->addRow(QStringLiteral("Рисунок-заголовок"), picture);
    edTitle1 = edit(page, "edTitle1");
    edTitle1a = edit(page, "edTitle1a");
    edTitle2 = edit(page, "edTitle2");
    edTitle2a = edit(page, "edTitle2a");
    edTitle3 = edit(page, "edTitle3");
    edTitle3a = edit(page, "edTitle3a");
    form->addRow(new QLabel(QStringLiteral("Варианты 1 строки заголовка"), page));
    form->addRow(pair(page, {edTitle1, edTitle1a}));
    form->addRow(new QLabel(QStringLiteral("Варианты 2 строки заголовка"), page));
    form->addRow(pair(page, {edTitle2, edTitle2a}));
    form->addRow(new QLabel(QStringLiteral("Варианты 3 строки заголовка"), page));
    form->addRow(pair(page, {edTitle3, edTitle3a}));
    return page;
}

QWidget* TfmConfig::signaturePage()
{
    auto* page = new QWidget;
    auto* form = new QFormLayout(page);
    edDocTitle = edit(page, "edDocTitle");
    form->addRow(QStringLiteral("Титул"), edDocTitle);
    edDocName = edit(page, "edDocName");
    form->addRow(QStringLiteral("Фамилия Имя Отчество врача"), edDocName);
    edFoot1 = edit(page, "edFoot1");
    edFoot1a = edit(page, "edFoot1a");
    edFoot1b = edit(page, "edFoot1b");
    edFoot2 = edit(page, "edFoot2");
    edFoot2a = edit(page, "edFoot2a");
    edFoot2b = edit(page, "edFoot2b");
    form->addRow(new QLabel(QStringLiteral(" Варианты 1 строки нижнего колонтитула "), page));
    form->addRow(edFoot1);
    form->addRow(edFoot1a);
    form->addRow(edFoot1b);
    form->addRow(new QLabel(QStringLiteral(" Варианты 2 строки нижнего колонтитула "), page));
    form->addRow(edFoot2);
    form->addRow(edFoot2a);
    form->addRow(edFoot2b);
    return page;
}

QWidget* TfmConfig::backupPage()
{
    auto* page = new QWidget;
    auto* form = new QFormLayout(page);
    edArcCatalog = edit(page, "edArcCatalog");
    sbtnCatArc1 = chooser(page, "sbtnCatArc1");
    connect(sbtnCatArc1, &QToolButton::clicked, this, [this] { chooseFolder(edArcCatalog); });
    form->addRow(QStringLiteral("Каталог архива"), withButton(page, edArcCatalog, sbtnCatArc1));
    seSaveInterval = named(new QSpinBox(page), "seSaveInterval");
    seSaveInterval->setRange(0, 365);
    form->addRow(QStringLiteral("Интервал, сут:"), seSaveInterval);
    edArc1 = edit(page, "edArc1");
    edArc1->setPlaceholderText(QStringLiteral("например: zip -j -q"));
    form->addRow(QStringLiteral("Архиватор"), edArc1);
    edSaveDate = named(new QDateEdit(page), "edSaveDate");
    edSaveDate->setCalendarPopup(true);
    edSaveDate->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    edSaveDate->setToolTip(QStringLiteral("Дата последней архивации"));
    form->addRow(QStringLiteral("Дата архивации:"), edSaveDate);
    cbxInternalZip = named(new QCheckBox(QStringLiteral("Внутренний zip-архиватор:"), page), "cbxInternalZip");
    cbxInternalZip->setLayoutDirection(Qt::RightToLeft);
    form->addRow(QString(), cbxInternalZip);
    cbxEncryptBackup = named(new QCheckBox(QStringLiteral("Шифровать резервные копии:"), page), "cbxEncryptBackup");
    cbxEncryptBackup->setLayoutDirection(Qt::RightToLeft);
    cbxEncryptBackup->setToolTip(QStringLiteral("Встроенный архиватор шифрует копию (AES-256) паролем, который "
                                                "спрашивается при каждой архивации и нигде не хранится"));
    form->addRow(QString(), cbxEncryptBackup);
    return page;
}

QWidget* TfmConfig::downloadPage()
{
    auto* page = new QWidget;
    auto* form = new QFormLayout(page);
    edFolder = edit(page, "edFolder");
    sbtnDBcatalog = chooser(page, "sbtnDBcatalog");
    connect(sbtnDBcatalog, &QToolButton::clicked, this, [this] { chooseFolder(edFolder); });
    form->addRow(QStringLiteral("Папка для сохранения"), withButton(page, edFolder, sbtnDBcatalog));
    edFTP = edit(page, "edFTP");
    form->addRow(QStringLiteral("Сервер"), edFTP);
    meDatabase = edit(page, "meDatabase");
    meDatabase->setEchoMode(QLineEdit::Password);
    sbtnPass1 = chooser(page, "sbtnPass1", QStringLiteral("Показать"));
    sbtnPass1->setToolTip(QStringLiteral("Показать / скрыть имя файла"));
    connect(sbtnPass1, &QToolButton::clicked, this, [this] { toggleMask(meDatabase); });
    form->addRow(QStringLiteral("База пациентов"), withButton(page, meDatabase, sbtnPass1));
    bbtnDownloadFTP = named(new QPushButton(QStringLiteral("Скачать базу данных c сервера"), page), "bbtnDownloadFTP");
    bbtnStopDownload = named(new QPushButton(QStringLiteral("Прервать"), page), "bbtnStopDownload");
    // Disabled until bbtnDownloadFTPClick starts a download.
    bbtnStopDownload->setEnabled(false);
    connect(bbtnDownloadFTP, &QPushButton::clicked, this, &TfmConfig::bbtnDownloadFTPClick);
    connect(bbtnStopDownload, &QPushButton::clicked, this, [this] { download_->cancel(); });
    form->addRow(pair(page, {bbtnDownloadFTP, bbtnStopDownload}));
    ProgressBar1 = named(new QProgressBar(page), "ProgressBar1");
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    form->addRow(ProgressBar1);
    return page;
}

void TfmConfig::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous())
        FormShow();
}

void TfmConfig::FormShow()
{
    const core::AppSettings& s = *ctx_.settings;
    // Download numbering restarts at each showing.
    cnt = 0;
    // The stored password is a hash: the field shows only what is typed in this showing.
    mePassword->clear();
    // With a hash stored, the placeholder says a password is set and that leaving the field empty
    // keeps it.
    mePassword->setPlaceholderText(s.Pass.isEmpty() ? QString()
                                                    : QStringLiteral("задан; пусто — прежний"));
    seLockMinutes->setValue(s.LockMinutes);
    cbxPass->setChecked(s.Defence);
    cbxSpellCheck->setChecked(s.SpellCheck);
    edSender->setText(s.Senders);
    edCity->setText(s.City);
    edOutpatients->setText(s.Outpatients);
    edTitlePage->setText(s.TitlePage);
    cbxIsExternalGrView->setChecked(s.IsExternalGrView);
    edGraphView->setText(s.GraphView);
    // setChecked emits no clicked signal, so the enabled state of the viewer fields is synced by
    // hand.
    cbxIsExternalGrViewClick();
    edReportCat->setText(s.ReportCatalog);
    edDocCat->setText(s.DocCatalog);
    edDataBase->setText(s.DataBase);
    edDBCat->setText(s.DBCatalog);
    cbxGraphTitle->setChecked(s.isGraphTitle);
    edGraphTitle->setText(s.FileGraphTitle);
    edTitle1->setText(s.title1);
    edTitle1a->setText(s.title1a);
    edTitle2->setText(s.title2);
    edTitle2a->setText(s.title2a);
    edTitle3->setText(s.title3);
    edTitle3a->setText(s.title3a);
    edDocTitle->setText(s.DrTitle);
    edDocName->setText(s.DrName);
    edFoot1->setText(s.foot1);
    edFoot1a->setText(s.foot1a);
    edFoot1b->setText(s.foot1b);
    edFoot2->setText(s.foot2);
    edFoot2a->setText(s.foot2a);
    edFoot2b->setText(s.foot2b);
    edArcCatalog->setText(s.ArcCatalog);
    seSaveInterval->setValue(s.SaveInterval);
    edArc1->setText(s.Arc1);
    // With no date recorded yet, the current date is shown.
    edSaveDate->setDate(s.SaveDate.isValid() ? s.SaveDate : s.CurrDate);
    cbxInternalZip->setChecked(s.InternalZip);
    cbxEncryptBackup->setChecked(s.EncryptBackup);
    edFolder->setText(s.Dir);
    edFTP->setText(s.Server);
    meDatabase->setText(s.FileInServer);
    // Resets the bar to an idle 0 out of 100.
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
}

void TfmConfig::cbxIsExternalGrViewClick()
{
    edGraphView->setEnabled(cbxIsExternalGrView->isChecked());
    sbtnGraphView->setEnabled(cbxIsExternalGrView->isChecked());
}

// Changes the protection flag in the record at once on click, before Сохранить. bbtnOK1Click sets
// it again from the box.
void TfmConfig::cbxPassClick() { ctx_.settings->Defence = cbxPass->isChecked(); }

void TfmConfig::chooseFolder(QLineEdit* field)
{
    const QString folder = ctx_.files->folder(QStringLiteral("Выбор каталога"), field->text());
    // The folder is stored in native form with a trailing separator; a cancelled choice leaves the
    // field unchanged.
    if (!folder.isEmpty())
        field->setText(core::withTrailingSeparator(QDir::toNativeSeparators(folder)));
}

void TfmConfig::bbtnOK1Click()
{
    core::AppSettings& s = *ctx_.settings;
    QString passwordHash = s.Pass;
    // The password is hashed before any field is copied, so a hashing failure returns with the
    // record untouched. An empty hash is taken as that failure.
    if (!mePassword->text().isEmpty()) {
        passwordHash = core::hashPassword(mePassword->text());
        if (passwordHash.isEmpty()) {
            ctx_.messages->warning(QStringLiteral("Не удалось зашифровать пароль: не хватает памяти. Настройки не сохранены."));
            return;
        }
    }
    s.GraphView = edGraphView->text();
    s.IsExternalGrView = cbxIsExternalGrView->isChecked();
    s.FileGraphTitle = edGraphTitle->text();
    s.isGraphTitle = cbxGraphTitle->isChecked();
    s.Defence = cbxPass->isChecked();
    s.SpellCheck = cbxSpellCheck->isChecked();
    s.title1 = edTitle1->text();
    s.title1a = edTitle1a->text();
    s.title2 = edTitle2->text();
    s.title2a = edTitle2a->text();
    s.title3 = edTitle3->text();
    s.title3a = edTitle3a->text();
    s.foot1 = edFoot1->text();
    s.foot1a = edFoot1a->text();
    s.foot1b = edFoot1b->text();
    s.foot2 = edFoot2->text();
    s.foot2a = edFoot2a->text();
    s.foot2b = edFoot2b->text();
    s.DataBase = edDataBase->text();
    s.Server = edFTP->text();
    s.FileInServer = meDatabase->text();
    s.TitlePage = edTitlePage->text();
    s.DrName = edDocName->text();
    s.DrTitle = edDocTitle->text();
    s.Senders = edSender->text();
    s.City = edCity->text();
    s.Outpatients = edOutpatients->text();
    setFolder(s, &core::AppSettings::ReportCatalog, "ReportCatalog", edReportCat->text());
    // The database folder is copied as typed, without setFolder's resolution against the program
    // folder.
    s.DBCatalog = edDBCat->text();
    s.Pass = passwordHash;
    s.LockMinutes = seLockMinutes->value();
    s.Arc1 = edArc1->text();
    s.InternalZip = cbxInternalZip->isChecked();
    s.EncryptBackup = cbxEncryptBackup->isChecked();
    s.SaveInterval = seSaveInterval->value();
    setFolder(s, &core::AppSettings::ArcCatalog, "ArcCatalog", edArcCatalog->text());
    setFolder(s, &core::AppSettings::DocCatalog, "DocCatalog", edDocCat->text());
    s.SaveDate = edSaveDate->date();

    QString error;
    if (!core::updateSettingsFile(s.Dir + QString::fromLatin1(core::kIniFileName), core::writeConfigKeys, s, &error)) {
        // The record keeps the new values; the window stays for another try.
        ctx_.messages->error(QStringLiteral("Настройки не записаны в файл: ") + error);
        return;
    }
    // The spelling service learns the new choice only after the file write succeeds.
    if (ctx_.spell)
        ctx_.spell->setWanted(s.SpellCheck);
    accept();
}

void TfmConfig::bbtnDownloadFTPClick()
{
    if (download_->isRunning())
        return;
    // The server name must be a bare file name: no slash or backslash, and not empty.
    QString name = meDatabase->text().trimmed();
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\'))) {
        ctx_.messages->warning(QStringLiteral("Укажите имя файла базы пациентов на сервере."));
        return;
    }
    const QUrl url(core::downloadUrl(edFTP->text(), name));
    const QString folder = core::withTrailingSeparator(edFolder->text().trimmed());
    QString target = folder + name;
    // Never over a file that is there: the next number that is free.
    const QString plain = name;
    // Numbering starts from the plain name each time, while cnt carries on between clicks within
    // one showing. Example: if "db.zip" exists and cnt is 0, core::numberedFileName is tried with
    // 1, then 2, and so on until a name is free.
    while (QFileInfo::exists(target)) {
        ++cnt;
        name = core::numberedFileName(plain, cnt);
        target = folder + name;
    }
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    // The buttons stay swapped until downloadFinished.
    bbtnDownloadFTP->setEnabled(false);
    bbtnStopDownload->setEnabled(true);
    download_->start(url, target);
}

void TfmConfig::downloadFinished(bool ok, const QString& message)
{
    // After done(), the finished signal that follows the cancel must not touch the closing
    // window's widgets or show a message.
    if (closing_)
        return;
    bbtnDownloadFTP->setEnabled(true);
    bbtnStopDownload->setEnabled(false);
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    // An encrypted archive gets unpacking instructions, and any other success a short note. A
    // failure shows the download's own message.
    if (ok && download_->wasEncrypted())
        ctx_.messages->information(QStringLiteral("Архив зашифрован паролем резервной копии и проверен. Распакуйте его "
                                                  "программой 7-Zip (7z x, она спросит пароль) и замените файл "
                                                  "main.sqlite при закрытой программе."));
    else if (ok)
        ctx_.messages->information(QStringLiteral("Разархивируйте и замените файл main.sqlite."));
    else
        ctx_.messages->error(message);
}

void TfmConfig::done(int result)
{
    // closing_ is set before cancel(), so any finished signal from it is already ignored.
    closing_ = true;
    download_->cancel();  // a download of a closed window leaves no file behind
    QDialog::done(result);
}
