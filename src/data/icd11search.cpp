#include "data/icd11search.h"

#include "data/connection.h"
#include "data/dataset.h"

namespace data {

Icd11Search::Icd11Search(Connection& connection, Dataset& entities) : connection_(connection), entities_(entities) {}

void Icd11Search::readEntities()
{
    if (readFrom_ == connection_.handle() && readFrom_)
        return;
    list_.clear();
    readFrom_ = nullptr;
    Statement st(connection_, QStringLiteral("select rowid, code, title from icd113"));
    while (st.step())
        list_.add(st.columnInt64(0), st.column(1).toString(), st.column(2).toString());
    readFrom_ = connection_.handle();
}

void Icd11Search::run(const QString& titlePattern, const QString& codePattern)
{
    readEntities();
    QByteArray ids = "[";
    for (const qint64 id : list_.find(titlePattern, codePattern)) {
        if (ids.size() > 1)
            ids += ',';
        ids += QByteArray::number(id);
    }
    ids += ']';
    entities_.setParams({QString::fromLatin1(ids)});
    entities_.open(QStringLiteral("select * from icd113 where rowid in (select value from json_each(?))"));
}

}  // namespace data
