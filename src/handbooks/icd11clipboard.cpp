/*
 * Puts one field of a dataset's current row on the clipboard: code as stored, or title passed
 * through core::cleanedIcdTitle. A closed dataset or no current row gives an empty string. A
 * data-layer error is shown and also gives an empty string.
 */
#include "handbooks/icd11clipboard.h"

#include "core/icdsearch.h"
#include "data/datamodule.h"
#include "data/dberror.h"
#include "widgets/appcontext.h"
#include "widgets/messageservice.h"

#include <QApplication>
#include <QClipboard>

namespace handbooks {

namespace {

QString currentText(AppContext& context, data::Dataset& ds, const QString& field)
{
    try {
        if (ds.isOpen() && ds.currentRow() >= 0)
            return ds.asString(field);
    } catch (const std::exception& e) {
        context.messages->error(data::errorText(e));
    }
    return {};
}

}  // namespace

void copyIcd11Code(AppContext& context, data::Dataset& dataset)
{
    // The clipboard is overwritten even when the text is empty.
    QApplication::clipboard()->setText(currentText(context, dataset, QStringLiteral("code")));
}

void copyIcd11Title(AppContext& context, data::Dataset& dataset)
{
    QApplication::clipboard()->setText(core::cleanedIcdTitle(currentText(context, dataset, QStringLiteral("title"))));
}

}  // namespace handbooks
