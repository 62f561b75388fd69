#pragma once
#include <QWidget>

#include <functional>

class QToolButton;
struct AppContext;

namespace data {
class Dataset;
}

// The row buttons over or under a handbook grid: first, prior, next, last and, where the list
// may grow or shrink there, insert and delete. A failure of the data layer is shown, never thrown.
class DatasetNavigator : public QWidget {
    Q_OBJECT
public:
    enum Button { First = 1, Prior = 2, Next = 4, Last = 8, Insert = 16, Delete = 32 };

    DatasetNavigator(AppContext& context, data::Dataset& dataset, int buttons, QWidget* parent = nullptr);

    QToolButton* button(Button which) const;
    void setHint(Button which, const QString& hint);
    // The question asked before a delete; empty text: no question. By default the standard one.
    std::function<QString()> deleteQuestion;

private:
    AppContext& context_;
    data::Dataset& dataset_;
};
