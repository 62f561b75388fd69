#pragma once
#include <QString>

#include <deque>
#include <functional>
#include <memory>
#include <stdexcept>

struct sqlite3;

namespace data::fulltext {

// The full-text index of the practice: the diary's texts and comments and the patient's
// diagnosis, histories and conclusion, in two SQLite FTS5 tables whose content stays in
// fdata and fmain. Triggers keep them in step with every insert, update and delete, inside
// the same transaction, whichever program or connection writes. Texts are indexed with "ё"
// folded to "е" by the triggers themselves (plain SQL replace()), so no tokenizer of ours is
// needed and any SQLite with FTS5 can still write the file.

// True when both tables and all their triggers are present.
bool hasIndex(sqlite3* db);

// Thrown by buildIndex when the progress callback says stop; nothing is left half-made as
// long as the caller rolls its transaction back.
struct Cancelled : std::runtime_error {
    Cancelled() : std::runtime_error("cancelled") {}
};

// Called now and then while the index is built: rows indexed so far and in all. Returning
// false stops the build (Cancelled is thrown).
using Progress = std::function<bool(qint64 done, qint64 total)>;

// Removes whatever is there of the index (tables and triggers), makes it anew and indexes
// every row, splitting the next rows' texts into words on a second thread while this one
// writes (see fulltexttokens.h). Runs inside the caller's transaction on the caller's thread;
// throws data::DbError on a database failure.
void buildIndex(sqlite3* db, const Progress& progress = {});

// Removes the index, its triggers and the marks of a build under way (a file for an older
// program, or one to be filled fast).
void dropIndex(sqlite3* db);

// True when the file lacks the index or holds one still being built a few rows at a time.
bool buildNeeded(sqlite3* db);

class WordPreparation;
struct PreparedRow;

// The index built a few hundred rows at a time, each step in a short transaction of the
// caller's, while the program stores as usual. Marks in the file (one per content table, the
// next key to index) say how far the build is: the triggers index a row only when its key is
// below the mark, and a step indexes the rows from the mark on and moves it in the same
// transaction. So a store, a delete or a restore during the build is indexed exactly once, and
// a build killed anywhere is resumed from the marks on the next run. The next rows are read and
// split into words (on another thread) outside any transaction, and read again inside it: a row
// changed in between is split anew.
class IncrementalBuild {
public:
    // Puts the word preparation on `db`, which must not have used the index yet.
    explicit IncrementalBuild(sqlite3* db);
    ~IncrementalBuild();
    IncrementalBuild(const IncrementalBuild&) = delete;
    IncrementalBuild& operator=(const IncrementalBuild&) = delete;

    // Outside a transaction: counts the rows in all and those already indexed.
    void countRows();
    // In the caller's transaction: when the file lacks the index, makes its tables and triggers
    // and marks every row as still to do; a build begun before goes on from its marks.
    void begin();
    // Outside a transaction: reads the next rows (`rows` of them a step) and splits them into
    // words on another thread, so that the next steps find them ready.
    void prepareAhead(int rows);
    // In the caller's transaction: indexes the next rows as they are now and moves the mark
    // past them. False when no row is left (the marks are gone then).
    bool indexNext();
    // In the caller's transaction: merges the segments of the table being built, writing about
    // `pages` pages. False when there was nothing left to merge.
    bool mergeNext(int pages);
    // The caller's transaction of the last indexNext() is committed, or rolled back (then the
    // same rows are indexed again by the next one).
    void committed();
    void rolledBack();

    qint64 done() const { return done_; }
    qint64 total() const { return total_; }

private:
    struct Batch;
    std::unique_ptr<WordPreparation> words_;
    sqlite3* db_;
    std::deque<std::unique_ptr<Batch>> batches_;
    qint64 done_ = 0;
    qint64 total_ = 0;
    qint64 pending_ = 0;
};

}  // namespace data::fulltext
