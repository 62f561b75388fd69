#pragma once
#include "data/datasetmodel.h"

#include <QList>

struct AppContext;
class QLabel;
class QPlainTextEdit;
class QTableView;
class QToolBar;
class QWidget;

namespace data {
class Dataset;
}

// Pieces the handbook windows share: read-only grids over the data module's datasets, their
// first/last navigator and a memo showing the whole text of the current row.
namespace handbooks {

// A grid of whole-row selection over `model`; its current row is the dataset's. Failures to
// move (a detail that cannot be read) are shown to the physician.
QTableView* makeGrid(AppContext& context, data::DatasetModel* model, const char* name, bool readOnly = true);
// The same with a plain model of the given columns.
QTableView* makeGrid(AppContext& context, data::Dataset& dataset, const QList<data::DatasetModel::Column>& columns,
                     const char* name);

// A navigator with "Первая запись" and "Последняя запись" only.
QWidget* makeNavigator(AppContext& context, data::Dataset& dataset, const char* name);

// Shows the field of the current row in a read-only memo, following every move and change.
QPlainTextEdit* makeFieldMemo(data::Dataset& dataset, const QString& field, const char* name);

// The body of a classification browser under its tool bar: three linked lists one under
// another, the last with its navigator and the memo of its current row, then the status line
// (returned through `status`).
void layOutBrowser(QWidget* window, QToolBar* bar, QTableView* first, QTableView* second, QWidget* navigator,
                   QTableView* third, QPlainTextEdit* memo, QLabel*& status);

}  // namespace handbooks
