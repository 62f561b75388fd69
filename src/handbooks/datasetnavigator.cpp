/*
 * Builds a row of tool buttons for one dataset from the fixed table below, keeping only the
 * buttons whose flag is set in `buttons`. Each click runs its dataset call through handbooks::run,
 * so the window's open editors are committed first and any data-layer exception becomes a message.
 * Buttons are found again later by the object name the table gives them.
 */
#include "handbooks/datasetnavigator.h"

#include "data/dataset.h"
#include "handbooks/handbookparts.h"
#include "widgets/appcontext.h"
#include "widgets/icons.h"
#include "widgets/messageservice.h"

#include <QHBoxLayout>
#include <QToolButton>

namespace {

// One table entry: the flag, the object name, the tooltip in UTF-8 and the icon key.
struct ButtonInfo {
    DatasetNavigator::Button which;
    const char* name;
    const char* hint;
    const char* icon;
};

// The order of the table is the order of the buttons in the row.
const ButtonInfo kButtons[] = {
    {DatasetNavigator::First, "nbFirst", "Первая запись", "first"},
    {DatasetNavigator::Prior, "nbPrior", "Предыдущая запись", "prior"},
    {DatasetNavigator::Next, "nbNext", "Следующая запись", "next"},
    {DatasetNavigator::Last, "nbLast", "Последняя запись", "last"},
    {DatasetNavigator::Insert, "nbInsert", "Добавить запись", "add-record"},
    {DatasetNavigator::Delete, "nbDelete", "Удалить запись", "delete-record"},
};

}  // namespace

DatasetNavigator::DatasetNavigator(AppContext& context, data::Dataset& dataset, int buttons, QWidget* parent)
    : QWidget(parent), context_(context), dataset_(dataset)
{
    // The standard question; a window can replace the function or make it return empty text to
    // delete without asking.
    deleteQuestion = [] { return QStringLiteral("Удалить запись?"); };
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (const ButtonInfo& info : kButtons) {
        // A mask check: First | Last (9) keeps only nbFirst and nbLast.
        if (!(buttons & info.which))
            continue;
        auto* b = new QToolButton(this);
        b->setObjectName(QString::fromLatin1(info.name));
        b->setToolTip(QString::fromUtf8(info.hint));
        b->setIcon(widgets::commandIcon(QString::fromLatin1(info.icon)));
        b->setAutoRaise(true);
        layout->addWidget(b);
        // The flag is copied so that the click handler captures it by value.
        const Button which = info.which;
        connect(b, &QToolButton::clicked, this, [this, which] {
            handbooks::run(context_, window(), [this, which] {
                switch (which) {
                case First: dataset_.first(); break;
                case Prior: dataset_.prior(); break;
                case Next: dataset_.next(); break;
                case Last: dataset_.last(); break;
                case Insert: dataset_.append(); break;
                case Delete: {
                    // With no current row, delete does nothing and asks nothing.
                    if (dataset_.currentRow() < 0)
                        return;
                    // An unset function and an empty question both mean the record is deleted
                    // without a confirmation.
                    const QString question = deleteQuestion ? deleteQuestion() : QString();
                    if (!question.isEmpty() && !context_.messages->confirm(question))
                        return;
                    dataset_.deleteRecord();
                    break;
                }
                }
            });
        });
    }
    layout->addStretch();
}

QToolButton* DatasetNavigator::button(Button which) const
{
    // The button is found by its object name among the children, so a button left out of `buttons`
    // gives nullptr, and setHint then does nothing.
    for (const ButtonInfo& info : kButtons) {
        if (info.which == which)
            return findChild<QToolButton*>(QString::fromLatin1(info.name));
    }
    return nullptr;
}

void DatasetNavigator::setHint(Button which, const QString& hint)
{
    if (QToolButton* b = button(which))
        b->setToolTip(hint);
}

