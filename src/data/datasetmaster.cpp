// Master and detail: a dataset that follows the current row of another.
#include "data/datasetrow.h"

#include <QHash>
#include <QLocale>
#include <QPointer>
#include <QSet>

#include <sqlite3.h>

#include <algorithm>

namespace data {

using namespace datasetrules;

// ---------------------------------------------------------------------------------------------
// Master and detail

QVariant Dataset::masterValue() const
{
    // Returns an empty value when there is no master, it is closed, it has no current row, or the
    // link field is missing; the detail then follows an empty key.
    if (!master_ || !master_->isOpen() || master_->current_ < 0 || master_->current_ >= master_->slots_.size())
        return {};
    const int f = master_->fieldIndex(masterField_);
    if (f < 0)
        return {};
    return master_->rowAt(master_->current_).values.value(f);
}

void Dataset::markStale()
{
    // The flag spreads down the whole tree of details.
    needsFollow_ = true;
    for (Dataset* d : std::as_const(details_))
        d->markStale();
}

void Dataset::notifyDetails()
{
    // While not live, details are only marked to follow later. Once live, each detail reloads
    // itself if the master's key has changed.
    if (!live()) {
        detailsStale_ = true;
        for (Dataset* d : std::as_const(details_))
            d->markStale();
        return;
    }
    detailsStale_ = false;
    for (Dataset* d : std::as_const(details_))
        d->followMaster();
}

void Dataset::followMaster()
{
    needsFollow_ = false;
    if (!isOpen())
        return;
    if (master_)
        master_->sync();
    const QVariant v = masterValue();
    // The reload is skipped when the key equals the last one seen, so repeated notifications cost
    // nothing.
    if (masterSeen_ && sameValue(v, lastMasterValue_))
        return;
    checkBrowseMode();
    lastMasterValue_ = v;
    masterSeen_ = true;
    load();
    notifyDetails();
}

}  // namespace data
