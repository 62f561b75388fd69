/*
 * Edits one row of fdqICD13 (code, name, comment) through field bindings, with the name and code
 * of fdqICD12's current row shown read-only beside it. Each program-initiated showing refills the
 * group fields and puts a browsed disease row into edit, so typing goes straight into the row.
 * Every way of closing passes through done, which stores fdqICD13 first. If storing fails and the
 * physician refuses to close without storing, the card stays open. Binding failures and data-layer
 * errors reach the physician through the message service.
 */
#include "handbooks/icd10card.h"

#include "data/datamodule.h"
#include "data/dberror.h"
#include "data/fieldbinding.h"
#include "handbooks/handbookparts.h"
#include "handbooks/storechanges.h"
#include "record/windowtransaction.h"
#include "widgets/appcontext.h"
#include "widgets/messageservice.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

TfmShowICD::TfmShowICD(AppContext& context, QWidget* parent) : QDialog(parent), context_(context)
{
    setObjectName(QStringLiteral("fmShowICD"));
    setWindowTitle(QStringLiteral("МКБ-10"));
    data::Dataset& diseases = *context.dm->fdqICD13;

    dbedCode = new QLineEdit;
    dbedCode->setObjectName(QStringLiteral("dbedCode"));
    dbedCode->setMaximumWidth(120);
    dbedName = new QLineEdit;
    dbedName->setObjectName(QStringLiteral("dbedName"));
    dbmComment = new QPlainTextEdit;
    dbmComment->setObjectName(QStringLiteral("dbmComment"));
    // Each pair binds one editor to a field of the disease dataset: c1 to the code, c2 to the
    // name, comment to the memo.
    for (const auto& [editor, field] : {std::pair<QWidget*, const char*>{dbedCode, "c1"},
                                        std::pair<QWidget*, const char*>{dbedName, "c2"},
                                        std::pair<QWidget*, const char*>{dbmComment, "comment"}}) {
        auto* binding = new data::FieldBinding(diseases, QString::fromLatin1(field), editor);
        // A binding reports its failure as a message; showing it as an error keeps the card usable
        // after a rejected value.
        connect(binding, &data::FieldBinding::failed, this,
                [this](const QString& message) { context_.messages->error(message); });
    }
    // The group is shown for orientation only and never stored from here.
    edGroup = new QLineEdit;
    edGroup->setObjectName(QStringLiteral("edGroup"));
    edGroup->setReadOnly(true);
    edGroupCode = new QLineEdit;
    edGroupCode->setObjectName(QStringLiteral("edGroupCode"));
    edGroupCode->setReadOnly(true);
    edGroupCode->setMaximumWidth(120);

    btnExit = new QPushButton(QStringLiteral("Выход"));
    btnExit->setObjectName(QStringLiteral("btnExit"));
    btnExit->setDefault(true);
    connect(btnExit, &QPushButton::clicked, this, &QDialog::accept);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Группа болезней"), edGroup);
    form->addRow(QStringLiteral("Код"), edGroupCode);
    // The first "Код" row is the group's code, this one the disease's own code.
    form->addRow(QStringLiteral("Код"), dbedCode);
    form->addRow(QStringLiteral("Заболевание"), dbedName);
    form->addRow(QStringLiteral("Комментарий"), dbmComment);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnExit);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form, 1);
    layout->addLayout(buttons);
    resize(620, 420);
}

void TfmShowICD::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, such as un-minimizing. Skipping them
    // keeps a restore from re-entering edit or resetting focus.
    if (!event->spontaneous())
        FormShow();
}

void TfmShowICD::FormShow()
{
    data::Dataset& groups = *context_.dm->fdqICD12;
    data::Dataset& diseases = *context_.dm->fdqICD13;
    try {
        // Group fields are cleared when fdqICD12 is closed or has no current row, rather than
        // showing stale text.
        const bool group = groups.isOpen() && groups.currentRow() >= 0;
        edGroup->setText(group ? groups.asString(QStringLiteral("b2")) : QString());
        edGroupCode->setText(group ? groups.asString(QStringLiteral("b1")) : QString());
        // Only a browsed row is put into edit. A row in Insert, as after the window's add command,
        // keeps its state. With no current row there is nothing to edit.
        if (diseases.state() == data::Dataset::State::Browse && diseases.currentRow() >= 0)
            diseases.edit();
    } catch (const std::exception& e) {
        context_.messages->error(data::errorText(e));
    }
    // Focus goes to the name, the field the add command leaves blank.
    dbedName->setFocus();
}

void TfmShowICD::done(int result)
{
    // Whatever way the card is left, what was typed is stored; a failure keeps it open unless the
    // physician gives it up.
    if (!handbooks::storeChanges(context_, *context_.dm->fdqICD13)
        && !closeWithoutStoring(context_, handbooks::unstoredQuestion(), {context_.dm->fdqICD13}))
        return;
    QDialog::done(result);
}
