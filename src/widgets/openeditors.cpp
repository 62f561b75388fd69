#include "widgets/openeditors.h"

#include <QAbstractItemDelegate>
#include <QAbstractItemView>

namespace widgets {

void commitOpenEditors(QWidget* window)
{
    for (QAbstractItemView* view : window->findChildren<QAbstractItemView*>()) {
        // The program's grids hold no index widgets, so a widget at the current cell is its editor.
        const QModelIndex index = view->currentIndex();
        QWidget* editor = view->indexWidget(index);
        QAbstractItemDelegate* delegate = view->itemDelegateForIndex(index);
        if (!editor || !delegate)
            continue;
        emit delegate->commitData(editor);
        emit delegate->closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
}

}  // namespace widgets
