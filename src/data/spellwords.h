#pragma once
#include <QObject>
#include <QStringList>

namespace data {

class Connection;

// The words the physician added to the dictionary, kept in a table of their own in the
// practice's file, so a backup and a copy of the file carry them.
class SpellWords : public QObject {
    Q_OBJECT
public:
    explicit SpellWords(Connection& connection, QObject* parent = nullptr);

    // Makes the table in a file made before it existed (nothing happens on a read-only or
    // locked file: the words are then only kept for this run) and reads the words.
    QStringList load();
    // Stores the word now, in a transaction of its own or inside the one a window holds; if
    // that one is rolled back, the word is stored again once no transaction is open. Throws
    // data::DbError when the file refuses it.
    void add(const QString& word);

private:
    void storeWhenFree();

    Connection& connection_;
    QStringList waiting_;
};

}  // namespace data
