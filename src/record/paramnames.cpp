/*
 * A dialog of ten line edits, each holding at most 40 characters and bound to field P1_ … P10_ of
 * the main dataset. Each binding's failure message goes to the application's error messenger.
 * Showing the window begins its transaction, and done() commits it before the dialog closes. The
 * destructor calls FormClose as well.
 */
#include "record/paramnames.h"

#include "data/datamodule.h"
#include "data/fieldbinding.h"
#include "widgets/appcontext.h"
#include "widgets/icons.h"
#include "widgets/messageservice.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace {
// Sets both the number of rows and the field suffixes: row i edits field P<i>_.
constexpr int kParameterCount = 10;
}

TfmPrmNameEdit::TfmPrmNameEdit(AppContext& context, QWidget* parent)
    : QDialog(parent), transaction_(context, *context.dm->fdqMain)
{
    setObjectName(QStringLiteral("fmPrmNameEdit"));
    setWindowTitle(QStringLiteral("Правка имен параметров"));

    auto* form = new QFormLayout;
    for (int i = 1; i <= kParameterCount; ++i) {
        auto* edit = new QLineEdit;
        edit->setObjectName(QStringLiteral("EditP_%1").arg(i));
        edit->setMaxLength(40);
        auto* binding = new data::FieldBinding(*context.dm->fdqMain, QStringLiteral("P%1_").arg(i), edit);
        connect(binding, &data::FieldBinding::failed, this,
                [&context](const QString& message) { context.messages->error(message); });
        form->addRow(QStringLiteral("Параметр %1").arg(i), edit);
        EditP_ << edit;
    }

    BitBtn1 = new QPushButton(QStringLiteral("Выход"));
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setIcon(widgets::commandIcon(QStringLiteral("exit")));
    BitBtn1->setDefault(true);
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);

    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(BitBtn1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addStretch();
    layout->addLayout(bottom);
    resize(340, sizeHint().height());
}

TfmPrmNameEdit::~TfmPrmNameEdit()
{
    FormClose();
}

void TfmPrmNameEdit::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Spontaneous shows come from the window system, for example restoring a minimized window.
    // Only the show the program asks for begins the transaction.
    if (!event->spontaneous())
        FormShow();
}

void TfmPrmNameEdit::FormShow()
{
    transaction_.begin();
    if (!EditP_.isEmpty())
        EditP_.first()->setFocus();
}

void TfmPrmNameEdit::done(int result)
{
    // The commit runs before QDialog::done hides the window, so the names are stored by the time
    // exec() returns.
    FormClose();
    QDialog::done(result);
}

void TfmPrmNameEdit::FormClose()
{
    transaction_.commit();
}
