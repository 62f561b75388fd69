/*
 * Rebuilds a row's earlier versions by walking its change events from newest to oldest. Each step
 * starts from the state the previous step produced. Values are compared as the physician sees
 * them.
 */
#include "core/versionhistory.h"

namespace core {

namespace {

bool blank(const QVariant& v) { return v.isNull() || (v.typeId() == QMetaType::QString && v.toString().isEmpty()); }

bool numeric(const QVariant& v)
{
    return v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Int || v.typeId() == QMetaType::Double;
}

}  // namespace

bool sameShownValue(const QVariant& a, const QVariant& b)
{
    // When exactly one side is blank they differ. When both are blank they are equal, whatever
    // their types.
    if (blank(a) || blank(b))
        return blank(a) == blank(b);
    if (numeric(a) && numeric(b))
        return a.toDouble() == b.toDouble();
    return a.toString() == b.toString();
}

QList<Version> versionsOf(const RowState& current, const QList<ChangeEvent>& newestFirst)
{
    QList<Version> versions;
    RowState after = current;
    // Once set, this stays true for every older event, because nothing resets it.
    bool earlier = false;
    for (const ChangeEvent& event : newestFirst) {
        RowState before;
        switch (event.kind) {
        case ChangeKind::Deleted:
            // A row after a deletion means another row was stored under the number meanwhile.
            if (after)
                earlier = true;
            before = event.values;
            break;
        case ChangeKind::Changed:
        case ChangeKind::Restored:
            if (event.kind == ChangeKind::Restored && event.fields.isEmpty()) {
                before = std::nullopt;  // brought back from the deleted: nothing was there
                break;
            }
            // A Changed event over a missing row starts from an empty map, so only the event's own
            // fields are known. Example: current {a:1, b:2} with a Changed event on [a] holding
            // {a:0} gives {a:0, b:2}.
            before = after.value_or(QVariantMap());
            for (const QString& field : event.fields)
                (*before)[field] = event.values.value(field);
            break;
        }
        versions.append({event, before, earlier});
        after = before;
    }
    return versions;
}

QStringList differingFields(const QVariantMap& a, const QVariantMap& b, const QStringList& fields)
{
    QStringList out;
    for (const QString& field : fields) {
        if (!sameShownValue(a.value(field), b.value(field)))
            out << field;
    }
    return out;
}

}  // namespace core
