#pragma once
#include "data/datasetmodel.h"
#include "record/windowtransaction.h"

#include <QList>
#include <QString>

#include <functional>
#include <initializer_list>

class QDialog;
class QTableView;
class QToolBar;
class QWidget;
struct AppContext;

namespace core {
struct OpenableAddress;
}
namespace data {
class Dataset;
}

// Pieces every handbook window is made of; a failure of the data layer is shown as a message.
namespace handbooks {

struct ToolCommand {
    const char* name;
    const char* hint;
    const char* icon;
    std::function<void()> run;
    bool captioned = false;  // the hint written beside the icon
};
// A handbook window's tool bar: its commands, then "Выход", which accepts the window.
QToolBar* makeCommandBar(QDialog* window, std::initializer_list<ToolCommand> commands);

// A grid over `dataset` with the given columns, its current row kept as the dataset's.
QTableView* makeGrid(AppContext& context, data::Dataset& dataset, const QList<data::DatasetModel::Column>& columns,
                     const char* name, QWidget* parent);

// Binds an edit or memo to a field of the dataset's current row.
void bindField(AppContext& context, data::Dataset& dataset, const QString& field, QWidget* editor, const char* name);

// Hands a checked address to the desktop, or tells the physician why it cannot be opened.
bool openAddress(AppContext& context, const core::OpenableAddress& address);

// The current value of a field, typing included; empty without a current row.
QString currentText(const data::Dataset& dataset, const QString& field);

// Runs a command of `window` after storing a grid cell being typed; a failure is shown.
bool run(AppContext& context, QWidget* window, const std::function<void()>& command);
// The same without touching the window's editors: a data-layer failure is shown, false.
bool reportingErrors(AppContext& context, const std::function<void()>& command);

// Appends a row to the grid's dataset and opens its first column for typing the name.
void appendAndName(AppContext& context, QTableView* grid, data::Dataset& dataset);
// Deletes the current row, when there is one (the data module asks where it asks).
void deleteCurrent(AppContext& context, QWidget* window, data::Dataset& dataset);

// Leaving a window: stores its changes and ends its transaction. On failure (shown already) the
// physician is asked whether to close without storing; "Нет" keeps the window open and a second
// try stores the same work.
WindowTransaction::Closing storeOnLeave(QWidget* window, WindowTransaction& transaction);
// The question asked when storing on leaving a handbook failed.
QString unstoredQuestion();

}  // namespace handbooks
