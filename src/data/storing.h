#pragma once
#include <QList>

#include <functional>

namespace data {

class Connection;
class Dataset;

// Posts the row being edited and stores the pending changes of every open dataset given, in
// one short transaction of their own (a savepoint inside a window's transaction). On failure
// nothing is half-stored: the transaction is rolled back, every change log is as it was before,
// and the data layer's error is thrown for the window to show.
void storeTogether(Connection& connection, const QList<Dataset*>& datasets);

// Runs `work` in one transaction (a savepoint inside an open one) and commits it; when
// anything throws, the transaction is rolled back and the first failure is thrown on.
void inOneTransaction(Connection& connection, const std::function<void()>& work);

}  // namespace data
