#pragma once
#include "widgets/iconcolumndelegate.h"

#include <QIcon>

// The eleven marks (0..10) a physician gives the medical centres: a coloured flag with its number.
inline constexpr int kCentreMarkCount = 11;
QIcon centreMarkIcon(int mark);  // null outside 0..10

// The mark column of the centres grid: drawn as its picture, chosen from a list of the eleven.
class CentreMarkDelegate : public widgets::IconColumnDelegate {
    Q_OBJECT
public:
    explicit CentreMarkDelegate(QObject* parent = nullptr);

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
};
