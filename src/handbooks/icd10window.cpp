/*
 * Browses the ICD-10 through three grids over fdqICD11, fdqICD12 and fdqICD13, with a navigator
 * and a memo of the selected disease's name. A TfmShowICD card, made once, shows and edits the
 * current disease. setMode switches between handbook and picker. The handbook adds and deletes
 * diseases, and its code command only fills the clipboard. The picker enables taking a code into
 * fdqMain when that row is being edited, and prepending it to the patient's code list. Commands go
 * through guarded, so a data-layer failure becomes a message. Closing goes through done, which
 * stores fdqICD13 or asks whether to drop the changes.
 */
#include "handbooks/icd10window.h"
#include "handbooks/handbookparts.h"

#include "data/datamodule.h"
#include "data/dberror.h"
#include "handbooks/handbookgrid.h"
#include "handbooks/icd10about.h"
#include "handbooks/icd10card.h"
#include "handbooks/storechanges.h"
#include "record/windowtransaction.h"
#include "widgets/appcontext.h"
#include "widgets/messageservice.h"
#include "widgets/toolcommand.h"

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QShowEvent>
#include <QSplitter>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The disease list: code, name, and a "*" where the physician left a comment; the name column's
// hint is the full name of the selected disease.
class DiseaseModel : public data::DatasetModel {
public:
    explicit DiseaseModel(data::Dataset& diseases) : DatasetModel(diseases)
    {
        // The third column has an empty header because it carries only the comment marker.
        setColumns({{QStringLiteral("c1"), QStringLiteral("Код")},
                    {QStringLiteral("c2"), QStringLiteral("Название")},
                    {QStringLiteral("comment"), QString()}});
    }

    QVariant data(const QModelIndex& index, int role) const override
    {
        // The comment column shows a marker, not the text. A comment of only blanks yields an
        // empty cell; any other text yields "*".
        if (index.isValid() && index.column() == 2 && (role == Qt::DisplayRole || role == Qt::EditRole)) {
            const QVariant comment = DatasetModel::data(index, Qt::DisplayRole);
            return comment.toString().trimmed().isEmpty() ? QString() : QStringLiteral("*");
        }
        // The hint comes from the dataset's current row, not the hovered one, so every row of the
        // name column shows the selected disease's full name.
        if (index.isValid() && index.column() == 1 && role == Qt::ToolTipRole) {
            data::Dataset& ds = dataset();
            try {
                return ds.currentRow() >= 0 ? QVariant(ds.asString(QStringLiteral("c2"))) : QVariant();
            } catch (const std::exception&) {
                // A hint cannot report an error, so a failing read simply leaves no hint.
                return {};
            }
        }
        return DatasetModel::data(index, role);
    }
};

// True when the row already takes values. The picker's code command writes only in that case,
// never starting an edit itself.
bool editing(const data::Dataset& ds)
{
    return ds.state() == data::Dataset::State::Edit || ds.state() == data::Dataset::State::Insert;
}

}  // namespace

TfmICD::TfmICD(AppContext& context, QWidget* parent) : QDialog(parent), context_(context)
{
    setObjectName(QStringLiteral("fmICD"));
    setWindowTitle(QStringLiteral("МКБ-10"));
    TdmDoctor& dm = *context.dm;

    auto* bar = new QToolBar;
    bar->setObjectName(QStringLiteral("ToolBar1"));
    tbtnCode = addToolCommand(bar, "tbtnCode", QStringLiteral("Запись кода"), QStringLiteral("copy"));
    tbtbAllICD = addToolCommand(bar, "tbtbAllICD", QStringLiteral("Добавить все коды МКБ"), QStringLiteral("paste"));
    tbtnMakeRep = addToolCommand(bar, "tbtnMakeRep", QStringLiteral("Комментарий"), QStringLiteral("history"));
    bar->addSeparator();
    tbtnAdd = addToolCommand(bar, "tbtnAdd", QStringLiteral("Добавить заболевание"), QStringLiteral("add-record"));
    tbtnDelete = addToolCommand(bar, "tbtnDelete", QStringLiteral("Удалить заболевание"), QStringLiteral("delete-record"));
    bar->addSeparator();
    tbtnICD11 = addToolCommand(bar, "tbtnICD11", QStringLiteral("МКБ-11"), QStringLiteral("icd10"));
    tbtnIcdabout = addToolCommand(bar, "tbtnIcdabout", QStringLiteral("О классификации"), QStringLiteral("about"));
    bar->addSeparator();
    tbtnExit = addToolCommand(bar, "tbtnExit", QStringLiteral("Выход"), QStringLiteral("exit"));
    // The tool bar is wide; the captions stay as hints.
    for (QToolButton* b : {tbtnCode, tbtbAllICD, tbtnMakeRep, tbtnAdd, tbtnDelete, tbtnICD11, tbtnIcdabout})
        b->setToolButtonStyle(Qt::ToolButtonIconOnly);
    // Stays disabled until setIcd11Browser gives a non-empty callback.
    tbtnICD11->setEnabled(false);

    DBGridEh1 = handbooks::makeGrid(context, *dm.fdqICD11,
                                    {{QStringLiteral("a3"), QStringLiteral("Код")},
                                     {QStringLiteral("a2"), QStringLiteral("Название")},
                                     {QStringLiteral("a1"), QStringLiteral("Класс")}},
                                    "DBGridEh1");
    DBGridEh2 = handbooks::makeGrid(context, *dm.fdqICD12,
                                    {{QStringLiteral("b1"), QStringLiteral("Код")}, {QStringLiteral("b2"), QStringLiteral("Название")}},
                                    "DBGridEh2");
    // This grid uses DiseaseModel instead of a column list so that the comment column shows the
    // marker.
    DBGridEh3 = handbooks::makeGrid(context, new DiseaseModel(*dm.fdqICD13), "DBGridEh3");
    // With the last section not stretched, the name column takes the spare width and the marker
    // column keeps its 24 pixels.
    DBGridEh3->horizontalHeader()->setStretchLastSection(false);
    DBGridEh3->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    DBGridEh3->setColumnWidth(2, 24);
    for (QTableView* grid : {DBGridEh1, DBGridEh2, DBGridEh3}) {
        grid->setColumnWidth(0, 110);
        // The disease grid had its name column stretched above; the other two get the same here.
        if (grid != DBGridEh3)
            grid->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    }
    // Shows c2 in full beneath the grid, where a long name fits that the column cuts off.
    DBMemo1 = handbooks::makeFieldMemo(*dm.fdqICD13, QStringLiteral("c2"), "DBMemo1");
    handbooks::layOutBrowser(this, bar, DBGridEh1, DBGridEh2, handbooks::makeNavigator(context, *dm.fdqICD13, "DBNavigator1"),
                             DBGridEh3, DBMemo1, StatusBar1);

    // Parented to this window and reused by the comment and add commands, so the card is built
    // only once.
    card_ = new TfmShowICD(context, this);

    connect(tbtnCode, &QToolButton::clicked, this, &TfmICD::tbtnCodeClick);
    // A double-click runs the code command even in handbook mode, where its button is disabled;
    // there it only fills the clipboard.
    connect(DBGridEh3, &QTableView::doubleClicked, this, &TfmICD::tbtnCodeClick);
    connect(tbtbAllICD, &QToolButton::clicked, this, &TfmICD::tbtbAllICDClick);
    connect(tbtnMakeRep, &QToolButton::clicked, this, &TfmICD::tbtnMakeRepClick);
    connect(tbtnAdd, &QToolButton::clicked, this, &TfmICD::tbtnAddClick);
    connect(tbtnDelete, &QToolButton::clicked, this, &TfmICD::tbtnDeleteClick);
    connect(tbtnICD11, &QToolButton::clicked, this, &TfmICD::tbtnICD11Click);
    connect(tbtnIcdabout, &QToolButton::clicked, this, &TfmICD::tbtnIcdaboutClick);
    // accept leads to done, so the exit button stores like any other close.
    connect(tbtnExit, &QToolButton::clicked, this, &QDialog::accept);
    // Every window starts as a handbook; only showAsPicker switches it.
    setMode(false);
    resize(860, 720);
}

TfmICD::~TfmICD() = default;

void TfmICD::setIcd11Browser(std::function<void()> show)
{
    // An empty function disables the button again.
    showIcd11_ = std::move(show);
    tbtnICD11->setEnabled(bool(showIcd11_));
}

void TfmICD::setMode(bool picker)
{
    // Picker enables code taking and the prepend command and disables add and delete; the handbook
    // is the reverse. tbtnCodeClick reads pickerMode_ to decide whether to write into the patient.
    pickerMode_ = picker;
    tbtnCode->setEnabled(picker);
    tbtbAllICD->setEnabled(picker);
    tbtnAdd->setEnabled(!picker);
    tbtnDelete->setEnabled(!picker);
}

void TfmICD::showAsHandbook()
{
    if (isVisible()) {
        // Already on screen (as a handbook, or as the picker the card is waiting for).
        raise();
        activateWindow();
        return;
    }
    // Reset to handbook in case the window was last used as a picker.
    setMode(false);
    setModal(false);
    show();
}

void TfmICD::showAsPicker()
{
    if (isVisible()) {
        // A modal picker already waiting is just brought forward; it is not re-entered.
        if (isModal()) {
            raise();
            activateWindow();
            return;
        }
        // A visible window cannot turn modal: the handbook steps down, storing its work, and
        // comes back as the picker at the same place.
        if (!handbooks::storeChanges(context_, *context_.dm->fdqICD13))
            return;
        hide();
    }
    setMode(true);
    // exec shows the hidden dialog modally and returns only after done, which has stored fdqICD13.
    exec();
    // Back to handbook, so the next non-modal showing does not write into the patient.
    setMode(false);
}

bool TfmICD::guarded(const std::function<void()>& operation)
{
    // Returns false when the operation threw and the failure was shown, true otherwise.
    return handbooks::reportingErrors(context_, operation);
}

void TfmICD::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous())
        FormShow();
}

void TfmICD::FormShow()
{
    // Every showing opens at class 9, group 260; where they are missing the lists stay put.
    TdmDoctor& dm = *context_.dm;
    guarded([&dm] {
        // The group is searched only after the class was found in an open fdqICD11. When either is
        // missing, both lists stay where they were.
        if (dm.fdqICD11->isOpen() && dm.fdqICD11->locate(QStringLiteral("nmb1"), 9) && dm.fdqICD12->isOpen())
            dm.fdqICD12->locate(QStringLiteral("nmb2"), 260);
    });
    DBGridEh3->setFocus();
}

void TfmICD::tbtnCodeClick()
{
    data::Dataset& diseases = *context_.dm->fdqICD13;
    guarded([&] {
        // With no open dataset or no current row the code is empty, and the clipboard is then set
        // to empty text.
        const QString code = diseases.isOpen() && diseases.currentRow() >= 0 ? diseases.asString(QStringLiteral("c1"))
                                                                              : QString();
        QApplication::clipboard()->setText(code);
        // Only the picker writes into the patient: the handbook leaves any patient alone, also
        // one being typed in the main window.
        data::Dataset& patients = *context_.dm->fdqMain;
        if (pickerMode_ && patients.isOpen() && editing(patients))
            patients.setFieldValue(QStringLiteral("icd10"), QApplication::clipboard()->text());
    });
}

void TfmICD::tbtbAllICDClick()
{
    data::Dataset& diseases = *context_.dm->fdqICD13;
    data::Dataset& patients = *context_.dm->fdqMain;
    guarded([&] {
        // Does nothing without a current disease and a current patient row.
        if (!diseases.isOpen() || diseases.currentRow() < 0 || !patients.isOpen() || patients.currentRow() < 0)
            return;
        // Unlike the code command, this one starts an edit on a browsed patient row.
        if (!editing(patients))
            patients.edit();
        // The newest code first; no check for one already there.
        patients.setFieldValue(QStringLiteral("ICD10S"), diseases.asString(QStringLiteral("c1")) + QStringLiteral(", ")
                                                             + patients.asString(QStringLiteral("ICD10S")));
    });
}

void TfmICD::tbtnMakeRepClick()
{
    data::Dataset& diseases = *context_.dm->fdqICD13;
    // The card works on the current row, so it is not opened without one.
    if (!diseases.isOpen() || diseases.currentRow() < 0)
        return;
    card_->exec();
}

void TfmICD::tbtnAddClick()
{
    data::Dataset& diseases = *context_.dm->fdqICD13;
    if (!diseases.isOpen())
        return;
    const bool added = guarded([&] {
        // The current row's values are taken before append, because the new row becomes current
        // afterwards. With no current row the new disease starts empty.
        const QVector<QVariant> values = diseases.currentRow() >= 0 ? diseases.currentValues() : QVector<QVariant>();
        diseases.append();
        // Same group, code and comment as the disease it was made from; the name is typed anew.
        for (int i = 0; i < values.size() && i < diseases.fieldCount(); ++i) {
            if (!diseases.field(i).autoIncrement && diseases.field(i).tableColumn)
                diseases.setFieldValue(i, values[i]);
        }
        diseases.setFieldValue(QStringLiteral("c2"), QString());
    });
    // The card opens on the new row still in Insert; its FormShow leaves that state alone. If the
    // append failed, the message was shown and no card opens.
    if (added)
        card_->exec();
}

void TfmICD::tbtnDeleteClick()
{
    data::Dataset& diseases = *context_.dm->fdqICD13;
    if (!diseases.isOpen() || diseases.currentRow() < 0)
        return;
    guarded([&] { diseases.deleteRecord(); });
}

void TfmICD::tbtnICD11Click()
{
    if (showIcd11_)
        showIcd11_();
}

void TfmICD::tbtnIcdaboutClick()
{
    // A fresh note on the stack, destroyed when its modal run ends.
    TfmICDabout about(this);
    about.exec();
}

void TfmICD::done(int result)
{
    // Closing, by "Выход" or the frame, stores the disease list; a failure keeps the window
    // unless the physician gives the changes up.
    if (!handbooks::storeChanges(context_, *context_.dm->fdqICD13)
        && !closeWithoutStoring(context_, handbooks::unstoredQuestion(), {context_.dm->fdqICD13}))
        return;
    QDialog::done(result);
}
