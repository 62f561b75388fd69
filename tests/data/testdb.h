#pragma once
#include <QString>
#include <QTemporaryDir>
#include <QVariant>

#include <functional>

// A throw-away database made from the program's schema; tests look at the file behind the
// data layer through connections of their own.
class TestDb {
public:
    TestDb();
    QString path() const { return path_; }
    QString dir() const { return dir_.path(); }
    // Runs SQL on a separate connection (another user of the file, as far as SQLite knows).
    void exec(const QString& sql) const;
    QVariant scalar(const QString& sql) const;
    QList<QVariantList> rows(const QString& sql) const;

private:
    QTemporaryDir dir_;
    QString path_;
};

// The data layer's message for a failed action, empty when it did not fail.
QString errorOf(const std::function<void()>& action);
