// The diary's commands on its records: adding, copying, filtering and sorting them, their
// documents, and the windows opened from the diary.
#include "record/diarywindow.h"

#include "core/recordkinds.h"
#include "data/datamodule.h"
#include "platform/desktop.h"
#include "record/historywindow.h"
#include "record/paramnames.h"
#include "record/textfieldshow.h"
#include "widgets/appcontext.h"
#include "widgets/filedialogservice.h"
#include "widgets/fileview.h"
#include "widgets/messageservice.h"
#include "widgets/openeditors.h"

#include "calc/calcwindow.h"
#include "graphs/graphcfgwindow.h"

#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QTableView>

using data::Dataset;

namespace {

const QString kDocumentFilter = QStringLiteral("все файлы|*.*|сканы|*.jpg|документы|*.pdf;*.doc;*.docx");
const QString kNewestFirstThenKindSql = QStringLiteral("select * from fdata order by dateinvest desc, type1");

}  // namespace

// ---------------------------------------------------------------------------------------------
// Records

// A new record of kind "inform", dated today, current in the list shown newest first.
void TfmPntData1::addInformRecord()
{
    Dataset& d = *ctx_.dm->fdqData;
    const qint64 key = appendDiaryRow();
    d.edit();
    d.setFieldValue(QStringLiteral("type1"), QStringLiteral("inform"));
    stampPatient();
    rereadNewestFirst();
    goToRecord(key);
}

void TfmPntData1::tbtnAddRec21Click()
{
    run([this] { addInformRecord(); });
}

void TfmPntData1::tbtnDeleteRec21Click()
{
    run([this] {
        if (hasCurrentRecord())
            ctx_.dm->fdqData->deleteRecord();  // the data module asks "Удалить?"
    });
}

void TfmPntData1::tbtnDouble1Click()
{
    run([this] {
        requireCurrentRecord();
        Dataset& d = *ctx_.dm->fdqData;
        const QVector<QVariant> source = d.currentValues();
        const qint64 key = appendDiaryRow();
        d.edit();
        for (int i = 0; i < d.fieldCount() && i < source.size(); ++i) {
            if (d.field(i).tableColumn && !d.field(i).autoIncrement)
                d.setFieldValue(i, source[i]);
        }
        stampPatient();
        setFilterSilently(core::kAllRecordsIndex);
        reread(kNewestFirstThenKindSql);
        goToRecord(key);
    });
}

void TfmPntData1::DBComboBoxEh2Change(int index)
{
    run([this, index] {
        const Qt::SortOrder order = Qt::DescendingOrder;
        pDBGridEh1->horizontalHeader()->setSortIndicator(index == core::kAllRecordsIndex ? kDateColumn : -1, order);
        reread(core::diaryFilterSql(index));
    });
}

void TfmPntData1::sortBy(const QString& field, int column)
{
    const bool wasAscending = IsASCSort2;
    IsASCSort2 = !IsASCSort2;
    run([&] {
        setFilterSilently(core::kAllRecordsIndex);
        pDBGridEh1->horizontalHeader()->setSortIndicator(column,
                                                         wasAscending ? Qt::DescendingOrder : Qt::AscendingOrder);
        reread(QStringLiteral("select * from fdata order by ") + field
               + (wasAscending ? QStringLiteral(" DESC") : QStringLiteral(" ASC")));
    });
}

void TfmPntData1::tbtnSortDateClick()
{
    sortBy(QStringLiteral("dateinvest"), kDateColumn);
}

void TfmPntData1::tbtnSortTypeClick()
{
    sortBy(QStringLiteral("type1"), kKindColumn);
}

// ---------------------------------------------------------------------------------------------
// Documents

void TfmPntData1::openDocument(const QString& fileName)
{
    widgets::FileView(ctx_, widgets::documentPath(documentsFolder(), fileName), fileName);
}

void TfmPntData1::tbtnDocShowClick()
{
    run([this] {
        requireCurrentRecord();
        const QString fileName = ctx_.dm->fdqData->asString(QStringLiteral("file_pic"));
        if (fileName.trimmed().isEmpty()) {
            ctx_.messages->warning(QStringLiteral("К записи не прикреплен документ."));
            return;
        }
        const QString path = widgets::documentPath(documentsFolder(), fileName);
        const QFileInfo info(path);
        if (!info.isFile()) {
            ctx_.messages->warning(QStringLiteral("Файл ") + path + QStringLiteral(" не найден!"));
            return;
        }
        if (!info.isReadable()) {
            ctx_.messages->warning(QStringLiteral("Файл ") + path + QStringLiteral(" недоступен для чтения!"));
            return;
        }
        openDocument(fileName);
    });
}

void TfmPntData1::pDBGridEh1DblClick()
{
    run([this] {
        if (!hasCurrentRecord())
            return;
        const QString fileName = ctx_.dm->fdqData->asString(QStringLiteral("file_pic"));
        if (!fileName.trimmed().isEmpty() && QFileInfo(widgets::documentPath(documentsFolder(), fileName)).isFile())
            openDocument(fileName);
    });
}

void TfmPntData1::sbtnFileClick()
{
    run([this] {
        requireCurrentRecord();
        const QString folder = documentsFolder();
        const QString chosen = ctx_.files->openFile(QStringLiteral("Выбор файла"), folder, kDocumentFilter);
        // A cancelled dialog keeps the record's document: dropping the link would lose it.
        if (chosen.isEmpty())
            return;
        const QFileInfo info(chosen);
        const QString folderPath = QFileInfo(folder).canonicalFilePath();
        if (folderPath.isEmpty() || info.absoluteDir().canonicalPath() != folderPath) {
            ctx_.messages->warning(QStringLiteral("Документ должен лежать в папке документов %1. "
                                                  "Положите файл %2 в эту папку и выберите его снова.")
                                       .arg(QDir::toNativeSeparators(folder), QDir::toNativeSeparators(chosen)));
            return;
        }
        // Names are kept in lower case; where the file system tells cases apart, a name that
        // would then point nowhere is kept as it is.
        const QString name = info.fileName();
        const QString lower = name.toLower();
        const bool lowerFound = lower == name || QFileInfo::exists(widgets::documentPath(folder, lower));
        ctx_.dm->fdqData->setFieldValue(QStringLiteral("file_pic"), lowerFound ? lower : name);
    });
}

// The viewer, the buffer and the document window are made once at start-up.
void TfmPntData1::tbtnPicsShowClick() { run([this] { ctx_.showPictureViewer(); }); }

void TfmPntData1::tbtnBufferClick() { run([this] { ctx_.showBuffer(); }); }

void TfmPntData1::sbtnRenameClick()
{
    run([this] {
        requireCurrentRecord();
        ctx_.showDocumentWindow();
    });
}

void TfmPntData1::sbtnAddRenameClick()
{
    run([this] {
        addInformRecord();
        ctx_.showDocumentWindow();
    });
}

void TfmPntData1::tbtnGraphCatalogClick()
{
    const QString chosen =
        ctx_.files->openFile(QStringLiteral("Каталог файлов"), documentsFolder(), QStringLiteral("*.*|*.*|*.jpg"));
    if (!chosen.isEmpty())
        widgets::openWithDesktop(ctx_, chosen);
}

// ---------------------------------------------------------------------------------------------
// Windows opened from the diary

void TfmPntData1::tbtnCalcClick()
{
    TfmCalc calc(*ctx_.messages, this);
    calc.exec();
}

void TfmPntData1::tbtnGraphClick()
{
    // A value still being typed belongs to this record, not to the one the graph leaves current.
    widgets::commitOpenEditors(this);
    // The record list stops redrawing while the graph walks through the records.
    if (TfmGraphCfg::showModal(ctx_, this, true)) {
        setFilterSilently(core::kAllRecordsIndex);  // the graph left the diary unfiltered
        updateRecordCount();
    }
}

void TfmPntData1::tbtnHystClick()
{
    TfmTextFieldShow history(ctx_, this);
    history.exec();
}

void TfmPntData1::tbtnHistoryClick()
{
    const data::Dataset& patients = *ctx_.dm->fdqMain;
    if (!patients.isOpen() || patients.currentRow() < 0) {
        ctx_.messages->warning(QStringLiteral("Пациент не выбран."));
        return;
    }
    // The record as typed is stored first: it is the newest version to compare with.
    widgets::commitOpenEditors(this);
    if (!storeDiary())
        return;
    const qint64 record = hasCurrentRecord() ? ctx_.dm->fdqData->asInt(QStringLiteral("number1")) : 0;
    TfmHistory window(ctx_, data::HistoryTable::Records, record, patients.asInt(QStringLiteral("number")), this);
    window.exec();
    if (!window.restored())
        return;
    run([&] {
        rereadNewestFirst();
        goToRecord(window.restoredRecord() != 0 ? window.restoredRecord() : record);
    });
}

// The new names label the value rows the next time the diary is shown.
void TfmPntData1::tbtnParamEdit2Click()
{
    TfmPrmNameEdit names(ctx_, this);
    names.exec();
}
