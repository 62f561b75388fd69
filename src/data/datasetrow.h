#pragma once
// What the files of Dataset share: the row of the change log and the value rules.
#include "data/dataset.h"

#include <QString>
#include <QVariant>
#include <QVector>

namespace data {

namespace datasetrules {

// Rows read but not changed are dropped beyond this many in id-only mode.
inline constexpr int kMaxLoadedRows = 4096;
inline constexpr int kFetchBatch = 64;

inline const QString kRowIdAlias = QStringLiteral("qv_rowid");
inline const QString kMasterParam = QStringLiteral(":qv_master");

inline FieldKind kindOf(const QString& declType)
{
    const QString t = declType.toUpper();
    if (t.isEmpty())
        return FieldKind::Unknown;
    if (t.contains(QLatin1String("BOOL")))
        return FieldKind::Boolean;
    if (t.contains(QLatin1String("INT")))
        return FieldKind::Integer;
    if (t.contains(QLatin1String("CHAR")) || t.contains(QLatin1String("CLOB")) || t.contains(QLatin1String("TEXT"))
        || t.contains(QLatin1String("DATE")) || t.contains(QLatin1String("TIME")))
        return FieldKind::Text;
    if (t.contains(QLatin1String("BLOB")))
        return FieldKind::Blob;
    return FieldKind::Real;
}

inline bool isNull(const QVariant& v)
{
    return !v.isValid() || v.isNull();
}

inline bool isNumber(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

// SQLite's own ordering of values: NULL, numbers, texts, blobs.
inline int storageClass(const QVariant& v)
{
    if (isNull(v))
        return 0;
    if (isNumber(v))
        return 1;
    if (v.typeId() == QMetaType::QByteArray)
        return 3;
    return 2;
}

inline int compareValues(const QVariant& a, const QVariant& b)
{
    const int ca = storageClass(a);
    const int cb = storageClass(b);
    if (ca != cb)
        return ca < cb ? -1 : 1;
    switch (ca) {
    case 0:
        return 0;
    case 1: {
        const double x = a.toDouble();
        const double y = b.toDouble();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    case 3:
        return a.toByteArray().compare(b.toByteArray());
    default:
        return a.toString().compare(b.toString(), Qt::CaseSensitive);
    }
}

inline bool sameValue(const QVariant& a, const QVariant& b)
{
    return compareValues(a, b) == 0;
}

}  // namespace datasetrules

struct Dataset::Row {
    enum class Status { Unchanged, Inserted, Modified, Deleted };
    QVector<QVariant> values;
    QVector<QVariant> original;  // as read; kept while a change waits in the log
    Status status = Status::Unchanged;
    bool applied = false;  // stored, waiting for commitUpdates()
    qint64 id = 0;
    bool hasId = false;
};

}  // namespace data
