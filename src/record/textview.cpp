/*
 * Shows the TEXT1 field of the current diary record in a spell-checked editor bound to that field.
 * Each showing the program asks for sets the title from the patient's name and the record date,
 * resets the export counter and begins a WindowTransaction on the diary dataset. done() and the
 * destructor both commit it through FormClose(), and the second call does nothing. The toolbar
 * joins broken lines, copies the text or writes it into the field. It can also export the text as
 * a Rich Text document to the report folder and open it in the registered word processor.
 */
#include "record/textview.h"

#include "core/dates.h"
#include "core/documentnames.h"
#include "core/patientrules.h"
#include "core/reporttext.h"
#include "core/safefile.h"
#include "core/rtfdocument.h"
#include "core/textutil.h"
#include "core/settings.h"
#include "platform/wordprocessor.h"
#include "data/datamodule.h"
#include "data/fieldbinding.h"
#include "widgets/appcontext.h"
#include "widgets/fileview.h"
#include "widgets/memotext.h"
#include "widgets/messageservice.h"
#include "widgets/spellhighlighter.h"

#include <QApplication>
#include <QClipboard>
#include <QPlainTextEdit>
#include <QShowEvent>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

TfmShow::TfmShow(AppContext& context, QWidget* parent)
    : QDialog(parent), context_(context), transaction_(context, *context.dm->fdqData)
{
    setObjectName(QStringLiteral("fmShow"));
    setWindowTitle(QStringLiteral("Текст записи"));

    auto* bar = new QToolBar;
    bar->setObjectName(QStringLiteral("ToolBar1"));
    tbtnDelHyph = addToolCommand(bar, "tbtnDelHyph", QStringLiteral("Убрать переносы"), QStringLiteral("join-lines"));
    tbtnCopyAll = addToolCommand(bar, "tbtnCopyAll", QStringLiteral("Копировать в буфер"), QStringLiteral("copy"));
    tbtnSaveToDB = addToolCommand(bar, "tbtnSaveToDB", QStringLiteral("Сохранить в базе пациентов"),
                                  QStringLiteral("diary"));
    tbtnSaveToWord = addToolCommand(bar, "tbtnSaveToWord", QStringLiteral("Сохранить в файл"), QStringLiteral("report"));
    bar->addSeparator();
    tbtnExit = addToolCommand(bar, "tbtnExit", QStringLiteral("Выход"), QStringLiteral("exit"));

    DBMemo1 = new QPlainTextEdit;
    DBMemo1->setObjectName(QStringLiteral("DBMemo1"));
    widgets::attachSpellCheck(DBMemo1, context.spell);
    auto* binding = new data::FieldBinding(*context.dm->fdqData, QStringLiteral("TEXT1"), DBMemo1);
    connect(binding, &data::FieldBinding::failed, this, [this](const QString& m) { context_.messages->error(m); });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(bar);
    layout->addWidget(DBMemo1);

    connect(tbtnDelHyph, &QToolButton::clicked, this, &TfmShow::tbtnDelHyphClick);
    connect(tbtnCopyAll, &QToolButton::clicked, this, &TfmShow::tbtnCopyAllClick);
    connect(tbtnSaveToDB, &QToolButton::clicked, this, &TfmShow::tbtnSaveToDBClick);
    connect(tbtnSaveToWord, &QToolButton::clicked, this, &TfmShow::tbtnSaveToWordClick);
    // Выход only accepts; storing happens in done().
    connect(tbtnExit, &QToolButton::clicked, this, &QDialog::accept);
    resize(880, 560);
}

TfmShow::~TfmShow()
{
    // Commits if the window is destroyed without done() having run; otherwise commit() returns at
    // once because the transaction is no longer active.
    FormClose();
}

void TfmShow::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous())
        FormShow();
}

void TfmShow::FormShow()
{
    cnt = 0;  // the window is made once; each showing numbers its exports from 1
    const data::Dataset& patients = *context_.dm->fdqMain;
    const data::Dataset& diary = *context_.dm->fdqData;
    // The title needs a current row in both datasets; otherwise the previous title stays.
    if (patients.isOpen() && patients.currentRow() >= 0 && diary.isOpen() && diary.currentRow() >= 0) {
        setWindowTitle(patients.asString(QStringLiteral("FAM")) + QLatin1Char(' ')
                       + patients.asString(QStringLiteral("NAME1")) + QLatin1Char(' ')
                       + patients.asString(QStringLiteral("NAME2")) + QStringLiteral("   ")
                       + core::shownDate(diary.asString(QStringLiteral("DATEINVEST"))));
    }
    transaction_.begin();
    DBMemo1->setFocus();
}

void TfmShow::done(int result)
{
    // The edits are committed whatever the result, so closing by Escape or the title bar stores
    // them too; a failed commit shows its message and the window still closes.
    FormClose();
    QDialog::done(result);
}

void TfmShow::FormClose()
{
    transaction_.commit();
}

bool TfmShow::writeText(const QString& text)
{
    data::Dataset& diary = *context_.dm->fdqData;
    // With no current diary row nothing is written and the caller gets false.
    if (!diary.isOpen() || diary.currentRow() < 0)
        return false;
    try {
        // The new text is passed through core::withLineEndsOf together with the value now stored
        // in TEXT1 before it is set.
        diary.setFieldValue(QStringLiteral("TEXT1"),
                            core::withLineEndsOf(text, diary.fieldByName(QStringLiteral("TEXT1")).toString()));
    } catch (const std::exception& e) {
        context_.messages->error(QString::fromUtf8(e.what()));
        return false;
    }
    return true;
}

void TfmShow::tbtnDelHyphClick()
{
    const QString joined = core::joinLines(widgets::memoText(*DBMemo1->document()));
    // The editor is refilled only when the field took the joined text, so editor and field do not
    // part ways when the write fails.
    if (writeText(joined))
        DBMemo1->setPlainText(joined);
}

void TfmShow::tbtnCopyAllClick()
{
    QApplication::clipboard()->setText(widgets::memoText(*DBMemo1->document()));
}

void TfmShow::tbtnSaveToDBClick()
{
    writeText(widgets::memoText(*DBMemo1->document()));
}

QString TfmShow::exportHeading() const
{
    const data::Dataset& patients = *context_.dm->fdqMain;
    const data::Dataset& diary = *context_.dm->fdqData;
    if (!patients.isOpen() || patients.currentRow() < 0 || !diary.isOpen() || diary.currentRow() < 0)
        return {};
    // Empty name parts would leave double spaces, which simplified() collapses: "Иванов", "",
    // "Петрович" gives "Иванов Петрович".
    const QString name = QStringList{patients.asString(QStringLiteral("FAM")), patients.asString(QStringLiteral("NAME1")),
                                     patients.asString(QStringLiteral("NAME2"))}
                             .join(QLatin1Char(' '))
                             .simplified();
    const QString stored = diary.asString(QStringLiteral("DATEINVEST"));
    const QDate date = core::fromStoredDate(stored);
    // A stored date that does not parse is printed exactly as stored.
    return name + QStringLiteral(", ") + (date.isValid() ? core::toPrintedDate(date) : stored);
}

void TfmShow::tbtnSaveToWordClick()
{
    // Rich Text opens in every word processor, also under the ".doc" name the export keeps.
    // The number goes on to the first free one, so an earlier export is never replaced.
    const QString folder = context_.settings->ReportCatalog;
    // Names are "diary" plus a number plus ".doc"; core::nextFreeName picks one from cnt and the
    // names already in the folder.
    const QString name = core::nextFreeName(
        cnt, [](int n) { return QStringLiteral("diary") + QString::number(n) + QStringLiteral(".doc"); },
        widgets::takenIn(folder));
    const QString path = widgets::documentPath(folder, name);
    const QByteArray rtf = core::diaryRtf(exportHeading(), DBMemo1->toPlainText(),
                                          core::reportDateTimeLine(QDateTime::currentDateTime(), QLocale()));
    QString error;
    // The folder is made first when missing. Either failure shows the path and the reason and
    // stops before anything more is written.
    if (!core::ensureFolder(folder, &error) || !core::writeFileAtomically(path, rtf, &error)) {
        context_.messages->warning(QStringLiteral("Ошибка сохранения файла ") + path + QStringLiteral(": ") + error);
        return;
    }
    // With no word processor object, none registered, or a failed launch, the file stays on disk
    // and the message gives its path.
    if (!context_.word || !context_.word->isRegistered() || !context_.word->show(path))
        context_.messages->information(QStringLiteral("Текст сохранен в файле ") + path +
                                       QStringLiteral("\nПрограмма для его просмотра не найдена."));
}
