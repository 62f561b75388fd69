/*
 * Helpers for the editable handbook windows: a command bar that always ends in an exit button,
 * editable grids, bound field editors, opening addresses, and running commands. Commands run with
 * the window's open editors committed first and with any exception turned into a message.
 * storeOnLeave keeps the same order: it commits the editors, then asks the transaction to commit
 * on close, using the standard question.
 */
#include "handbooks/handbookparts.h"

#include "core/addressbook.h"
#include "data/dataset.h"
#include "data/dberror.h"
#include "data/fieldbinding.h"
#include "handbooks/handbookgrid.h"
#include "platform/desktop.h"
#include "record/windowtransaction.h"
#include "widgets/appcontext.h"
#include "widgets/messageservice.h"
#include "widgets/spellhighlighter.h"
#include "widgets/openeditors.h"
#include "widgets/toolcommand.h"

#include <QDialog>
#include <QPlainTextEdit>
#include <QHeaderView>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>

namespace handbooks {

QToolBar* makeCommandBar(QDialog* window, std::initializer_list<ToolCommand> commands)
{
    auto* bar = new QToolBar(window);
    bar->setObjectName(QStringLiteral("ToolBar1"));
    bar->setIconSize(QSize(20, 20));
    for (const ToolCommand& c : commands) {
        QToolButton* b = addToolCommand(bar, c.name, QString::fromUtf8(c.hint), QString::fromLatin1(c.icon));
        // Commands not marked captioned show only their icon.
        if (!c.captioned)
            b->setToolButtonStyle(Qt::ToolButtonIconOnly);
        // The window is the connection's context, so the click stops reaching `run` once the
        // window is destroyed.
        QObject::connect(b, &QToolButton::clicked, window, c.run);
    }
    bar->addSeparator();
    QToolButton* exit = addToolCommand(bar, "tbtnExit", QStringLiteral("Выход"), QStringLiteral("exit"));
    // Exit goes through accept and so through done, where the overriding windows store their
    // changes or stay open.
    QObject::connect(exit, &QToolButton::clicked, window, &QDialog::accept);
    return bar;
}

QTableView* makeGrid(AppContext& context, data::Dataset& dataset, const QList<data::DatasetModel::Column>& columns,
                     const char* name, QWidget* parent)
{
    auto* model = new data::DatasetModel(dataset);
    model->setColumns(columns);
    QTableView* grid = makeGrid(context, model, name, false);
    // The shared makeGrid builds the grid without a parent, so the parent is set here.
    grid->setParent(parent);
    return grid;
}

void bindField(AppContext& context, data::Dataset& dataset, const QString& field, QWidget* editor, const char* name)
{
    editor->setObjectName(QString::fromLatin1(name));
    auto* binding = new data::FieldBinding(dataset, field, editor);
    widgets::attachSpellCheck(qobject_cast<QPlainTextEdit*>(editor), context.spell);
    auto* messages = context.messages;
    // The message service pointer is copied into the handler, so the handler does not hold a
    // reference to the context.
    QObject::connect(binding, &data::FieldBinding::failed, editor, [messages](const QString& m) { messages->error(m); });
}

bool openAddress(AppContext& context, const core::OpenableAddress& address)
{
    // An address that failed to form shows its own error text as a warning.
    if (!address.ok()) {
        context.messages->warning(address.error);
        return false;
    }
    if (!context.desktop->openUrl(QUrl(address.url))) {
        context.messages->warning(QStringLiteral("Не удалось открыть адрес %1: нет программы, которая его откроет.")
                                      .arg(address.url));
        return false;
    }
    return true;
}

QString currentText(const data::Dataset& dataset, const QString& field)
{
    // A closed dataset or a missing current row gives an empty string.
    if (!dataset.isOpen() || dataset.currentRow() < 0)
        return {};
    return dataset.fieldByName(field).toString();
}

bool run(AppContext& context, QWidget* window, const std::function<void()>& command)
{
    // Committing the editors first lets the command see values that were typed but not yet posted.
    widgets::commitOpenEditors(window);
    return reportingErrors(context, command);
}

bool reportingErrors(AppContext& context, const std::function<void()>& command)
{
    // Only std::exception is turned into a message; any other exception passes on to the caller.
    try {
        command();
        return true;
    } catch (const std::exception& e) {
        context.messages->error(data::errorText(e));
        return false;
    }
}

void appendAndName(AppContext& context, QTableView* grid, data::Dataset& dataset)
{
    if (!run(context, grid->window(), [&dataset] { dataset.append(); }))
        return;
    // The cell to name is column 0 of the new current row. It is not reached when the append
    // failed.
    const QModelIndex name = grid->model()->index(dataset.currentRow(), 0);
    grid->setCurrentIndex(name);
    grid->setFocus();
    grid->edit(name);
}

void deleteCurrent(AppContext& context, QWidget* window, data::Dataset& dataset)
{
    run(context, window, [&dataset] {
        // With no current row, the command does nothing.
        if (dataset.currentRow() >= 0)
            dataset.deleteRecord();
    });
}

WindowTransaction::Closing storeOnLeave(QWidget* window, WindowTransaction& transaction)
{
    widgets::commitOpenEditors(window);
    // The editors are committed first so that values still being typed are part of what gets
    // stored.
    return transaction.commitOnClose(unstoredQuestion());
}

QString unstoredQuestion()
{
    return QStringLiteral("Изменения справочника не сохранены. Закрыть справочник без сохранения?");
}

}  // namespace handbooks
