#include "data/datamodule.h"

#include "core/patientrules.h"

#include "data/statisticssummary.h"
#include "data/statisticssummarybuild.h"
#include "data/unicodelike.h"
#include "widgets/messageservice.h"

#include <QDate>

using data::Dataset;

namespace {

const QStringList kParameterNames = {
    QStringLiteral("АДс"), QStringLiteral("АДд"), QStringLiteral("ЧСС"), QStringLiteral("ЛП"),
    QStringLiteral("КДР"), QStringLiteral("ФВЛЖ"), QStringLiteral("QTc"), QStringLiteral("GAD7"),
    QStringLiteral("PHQ9"), QStringLiteral("PSS"),
};

// The blocks of an ICD-11 chapter with the range of the codes each holds ("BA00-BA04"), shown
// in place of the WHO's block ids ("BlockL1-BA0"), which mean nothing to a physician. A code's
// stem is the part before its ".".
QString icd11BlocksSql()
{
    const QString stem = QStringLiteral("substr(%1, 1, instr(%1 || '.', '.') - 1)");
    const QString first = stem.arg(QStringLiteral("min(code)")), last = stem.arg(QStringLiteral("max(code)"));
    return QStringLiteral("select icd111.*, (select case when %1 = %2 then %1 else %1 || '-' || %2 end from icd112 "
                          "where icd112.grouping1 = icd111.blockid and code <> '') as coderange "
                          "from icd111 where icd111.chapterno = :chapterno")
        .arg(first, last);
}

// A file made before the statistics summary gets it in the background while it is open.
void startSummaryBuild(TdmDoctor& dm)
{
    const data::Connection& connection = dm.myFDConnection1;
    try {
        if (connection.isReadOnly() || data::statsummary::isReady(connection.handle()))
            return;
    } catch (const data::DbError&) {
        return;  // the statistics then count the rows themselves
    }
    (new data::StatisticsSummaryBuild(connection.path(), connection.sharedWriteGate(), &dm))->start();
}

}  // namespace

TdmDoctor::TdmDoctor(widgets::MessageService& messages, QObject* parent) : QObject(parent), messages_(messages)
{
    setObjectName(QStringLiteral("dmDoctor"));

    fdqMain = makeDataset("fdqMain", QStringLiteral("select * from fmain order by data_last"), QStringLiteral("fmain"));
    fdqData = makeDataset("fdqData", QStringLiteral("select * from fdata order by dateinvest desc"),
                          QStringLiteral("fdata"));
    fdqBuffer = makeDataset("fdqBuffer", QStringLiteral("select * from  fbuffer"), QStringLiteral("fbuffer"));
    fdqICD11 = makeDataset("fdqICD11", QStringLiteral("select * from cl1"), QStringLiteral("cl1"));
    fdqICD12 = makeDataset("fdqICD12", QStringLiteral("select * from cl2 where cl2.nmb1 = :nmb1 order by b1"),
                           QStringLiteral("cl2"));
    fdqICD13 = makeDataset("fdqICD13", QStringLiteral("select * from cl3 where cl3.nmb2 = :nmb2"),
                           QStringLiteral("cl3"));
    fdqICD110 = makeDataset("fdqICD110", QStringLiteral("select * from icd110 "), QStringLiteral("icd110"));
    fdqICD111 = makeDataset("fdqICD111", icd11BlocksSql(), QStringLiteral("icd111"));
    fdqICD112 = makeDataset("fdqICD112", QStringLiteral("select * from icd112 where icd112.grouping1 = :blockid"),
                            QStringLiteral("icd112"));
    fdqICD113 = makeDataset("fdqICD113", QStringLiteral("select * from icd113 "), QStringLiteral("icd113"));
    fdqComorbid = makeDataset("fdqComorbid", QStringLiteral("select * from icd order by dstext asc"),
                              QStringLiteral("icd"));
    fdqCenter = makeDataset("fdqCenter", QStringLiteral("select * from fcenter order by flag"), QStringLiteral("fcenter"));
    fdqAdress = makeDataset("fdqAdress", QStringLiteral("select * from links order by full_name_"),
                            QStringLiteral("links"));
    fdqDrug = makeDataset("fdqDrug", QStringLiteral("select * from recept order by drug desc"), QStringLiteral("recept"));
    fdqCure = makeDataset("fdqCure", QStringLiteral("select * from fcure"), QStringLiteral("fcure"));
    fdqDrugs = makeDataset("fdqDrugs", QStringLiteral("select * from fpharm1 order by sbgr_name"),
                           QStringLiteral("fpharm1"));
    fdqDrugInf = makeDataset("fdqDrugInf", QStringLiteral("select * from fpharm2 where number = :number order by drug_name"),
                             QStringLiteral("fpharm2"));

    // Orders kept in memory whatever the SQL says.
    fdqData->setIndexFields({QStringLiteral("number")});
    fdqICD11->setIndexFields({QStringLiteral("nmb1")});
    fdqDrug->setIndexFields({QStringLiteral("drug"), QStringLiteral("generic")});
    fdqDrug->setRefreshAfterInsert(false);
    fdqCure->setIndexFields({QStringLiteral("txtname")});
    fdqDrugInf->setIndexFields({QStringLiteral("number"), QStringLiteral("drug_name")});
    // A new group "_Группа" sorts first at once, where the new-group rule goes to.
    fdqDrugs->setIndexFields({QStringLiteral("sbgr_name")});
    fdqComorbid->setAutoCommitUpdates(false);

    // Master and detail: the diary is restricted to the current patient, and goes with the
    // patient when the patient is deleted; the handbooks re-run their parameterised SQL.
    fdqData->setMaster(fdqMain, QStringLiteral("number"), QStringLiteral("number"));
    fdqData->setCascadeDelete(true);
    // A drug never outlives its group.
    fdqDrugInf->setCascadeDelete(true);
    fdqICD12->setMaster(fdqICD11, QStringLiteral("nmb1"), QStringLiteral("nmb1"), QStringLiteral("nmb1"));
    fdqICD13->setMaster(fdqICD12, QStringLiteral("nmb2"), QStringLiteral("nmb2"), QStringLiteral("nmb2"));
    fdqICD111->setMaster(fdqICD110, QStringLiteral("chapterno"), QStringLiteral("chapterno"), QStringLiteral("chapterno"));
    fdqICD112->setMaster(fdqICD111, QStringLiteral("blockid"), QStringLiteral("grouping1"), QStringLiteral("blockid"));
    fdqDrugInf->setMaster(fdqDrugs, QStringLiteral("number"), QStringLiteral("number"), QStringLiteral("number"));

    fdqMain->onNewRecord = [this](Dataset& ds) { fdqMainNewRecord(ds); };
    fdqData->onNewRecord = [this](Dataset& ds) { fdqDataNewRecord(ds); };
    fdqDrugs->onNewRecord = [this](Dataset& ds) { fdqDrugsNewRecord(ds); };
    fdqDrugInf->onNewRecord = [this](Dataset& ds) { fdqDrugInfNewRecord(ds); };

    for (Dataset* ds : {fdqMain, fdqData, fdqICD13, fdqComorbid, fdqCenter, fdqAdress})
        ds->beforeDelete = [this](Dataset& d) { return confirmDelete(d); };
    for (Dataset* ds : {fdqMain, fdqData, fdqICD13, fdqComorbid, fdqCenter})
        ds->afterDelete = &TdmDoctor::applyAfterDelete;
    for (Dataset* ds : {fdqMain, fdqData, fdqICD13, fdqCenter, fdqComorbid, fdqBuffer})
        ds->beforeClose = &TdmDoctor::storeBeforeClose;
}

TdmDoctor::~TdmDoctor()
{
    // Datasets are children of this object; they must not outlive the connection member, and
    // their handlers must not run during destruction.
    for (Dataset* ds : findChildren<Dataset*>(Qt::FindDirectChildrenOnly))
        delete ds;
}

Dataset* TdmDoctor::makeDataset(const char* name, const QString& sql, const QString& table)
{
    auto* ds = new Dataset(myFDConnection1, sql, table, this);
    ds->setObjectName(QString::fromLatin1(name));
    return ds;
}

QString TdmDoctor::today()
{
    return QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
}

QList<Dataset*> TdmDoctor::openingOrder() const
{
    return {fdqMain,   fdqData,    fdqCenter,   fdqAdress,   fdqDrug,   fdqDrugs,  fdqDrugInf, fdqCure,  fdqComorbid,
            fdqBuffer, fdqICD110, fdqICD111, fdqICD112, fdqICD113, fdqICD11, fdqICD12, fdqICD13};
}

void TdmDoctor::connectTo(const QString& path)
{
    closeAll();
    databaseName_ = path;
    myFDConnection1.open(path);
    data::registerUnicodeLike(myFDConnection1);
    startSummaryBuild(*this);
}

void TdmDoctor::openAll()
{
    for (Dataset* ds : openingOrder())
        ds->open();
}

void TdmDoctor::closeAll()
{
    searchIndex.stop();
    // Details first, so a master's close does not make its details re-read in vain.
    const QList<Dataset*> order = openingOrder();
    for (auto it = order.rbegin(); it != order.rend(); ++it)
        (*it)->close();
    delete data::summaryBuildOf(*this);
    myFDConnection1.close();
}

void TdmDoctor::clearBuffer()
{
    // Rows waiting to be stored go first, or re-opening would store them after the delete.
    if (fdqBuffer->isOpen())
        fdqBuffer->cancelUpdates();
    myFDConnection1.exec(QStringLiteral("DELETE FROM fbuffer"));
    fdqBuffer->open(QStringLiteral("select * from  fbuffer"));
}

// ---------------------------------------------------------------------------------------------
// Record rules

void TdmDoctor::fdqMainNewRecord(Dataset& ds)
{
    const QString date = today();
    ds.setFieldValue(QStringLiteral("mark"), 10);
    ds.setFieldValue(QStringLiteral("data_input"), date);
    ds.setFieldValue(QStringLiteral("data_last"), date);
    for (int i = 0; i < kParameterNames.size(); ++i)
        ds.setFieldValue(QStringLiteral("p%1_").arg(i + 1), kParameterNames[i]);
    ds.setFieldValue(QStringLiteral("ptnmb"), ds.recordCount() + 1);
    ds.setFieldValue(QStringLiteral("money"), QStringLiteral("платно"));

    // The patient and the first diary record are stored together or not at all.
    myFDConnection1.startTransaction();
    try {
        ds.applyUpdates();
        fdqData->append();
        ds.last();
        if (onDocumentCounterReset)
            onDocumentCounterReset();
        ds.applyUpdates();
        ds.commitUpdates();
        fdqData->applyUpdates();
        fdqData->commitUpdates();
        myFDConnection1.commit();
    } catch (...) {
        try {
            myFDConnection1.rollback();
        } catch (...) {
        }
        // The change logs are back as before the add: only the new patient and its first record
        // go (nothing was typed into them yet); what was typed elsewhere stays pending.
        try {
            if (fdqData->isOpen())
                fdqData->revertInserts();
            ds.revertInserts();
        } catch (...) {
        }
        throw;
    }
}

void TdmDoctor::fdqDataNewRecord(Dataset& ds)
{
    ds.setFieldValue(QStringLiteral("dateinvest"), today());
    ds.setFieldValue(QStringLiteral("type1"), QStringLiteral("advice"));
    ds.applyUpdates();
    ds.commitUpdates();
}

void TdmDoctor::fdqDrugsNewRecord(Dataset& ds)
{
    ds.setFieldValue(QStringLiteral("sbgr_name"), QStringLiteral("_Группа"));
    ds.applyUpdates();
    ds.commitUpdates();
    fdqDrugInf->append();
    ds.first();
    if (onFocusDrugGroups)
        onFocusDrugGroups();
}

void TdmDoctor::fdqDrugInfNewRecord(Dataset& ds)
{
    ds.setFieldValue(QStringLiteral("drug_name"), QStringLiteral("_Препарат"));
    ds.applyUpdates();
    ds.commitUpdates();
    ds.first();
    if (onFocusDrugs)
        onFocusDrugs();
}

namespace {

QString patientDeleteQuestion(const Dataset& p, const data::Connection& connection)
{
    const core::PatientIdentity who{p.asString(QStringLiteral("fam")), p.asString(QStringLiteral("name1")),
                                    p.asString(QStringLiteral("name2")), p.asString(QStringLiteral("birthday")),
                                    p.asString(QStringLiteral("ptnmb"))};
    // Every record of the patient in the file, whatever kind the diary is narrowed to.
    data::Statement count(connection, QStringLiteral("select count(*) from fdata where number = ?"));
    count.bind(1, p.fieldByName(QStringLiteral("number")));
    const int records = count.step() ? int(count.columnInt64(0)) : 0;
    return core::patientDeleteQuestion(who, records);
}

}  // namespace

bool TdmDoctor::confirmDelete(Dataset& ds)
{
    return messages_.confirm(&ds == fdqMain ? patientDeleteQuestion(ds, myFDConnection1) : QStringLiteral("Удалить?"));
}


void TdmDoctor::applyAfterDelete(Dataset& ds)
{
    ds.applyUpdates();
}

void TdmDoctor::storeBeforeClose(Dataset& ds)
{
    ds.applyUpdates();
    ds.commitUpdates();
}
