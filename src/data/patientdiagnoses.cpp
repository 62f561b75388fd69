#include "data/patientdiagnoses.h"

#include "data/connection.h"

namespace data {

QStringList storedDiagnoses(Connection& connection)
{
    const Connection::WorkScope working(connection);
    QStringList diagnoses;
    Statement st(connection, QStringLiteral("select ds_main from fmain"));
    while (st.step())
        diagnoses.append(st.column(0).toString());
    return diagnoses;
}

}  // namespace data
