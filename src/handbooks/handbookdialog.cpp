/*
 * Holds the shared dataset's window transaction: it begins when the program shows the window, is
 * stored when the window is left, and is committed on destruction. done keeps the window open when
 * the store reports Kept.
 */
#include "handbooks/handbookdialog.h"

#include "handbooks/handbookparts.h"

#include <QShowEvent>

HandbookDialog::HandbookDialog(AppContext& context, data::Dataset& dataset, QWidget* parent)
    : QDialog(parent), context_(context), transaction_(context, dataset)
{
}

HandbookDialog::~HandbookDialog()
{
    // Destroyed without being closed (the program ends): the work is stored all the same.
    transaction_.commit();
}

void HandbookDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous())
        FormShow();
}

void HandbookDialog::FormShow() { transaction_.begin(true); }

void HandbookDialog::done(int result)
{
    if (handbooks::storeOnLeave(this, transaction_) == WindowTransaction::Closing::Kept)
        return;
    QDialog::done(result);
}
