#pragma once
#include <QString>

namespace core {

// Renames a file so that a record naming it can be switched over in between: start() adds
// the new name, the caller stores the record, then finish() drops the old name, or undo()
// goes back when the store failed. Where the file system has hard links the file is under
// both names meanwhile, so a crash at any moment leaves it under the name the record holds;
// elsewhere start() renames and undo() renames back.
class FileRename {
public:
    FileRename(QString from, QString to);

    // False, with the reason in Russian, when the file did not get the new name (an existing
    // file of that name is never replaced).
    bool start(QString* error);
    // The old name goes; true when the file is left under the new name only.
    bool finish();
    // The file has its old name again and the new one is gone; false when that failed.
    bool undo();

private:
    enum class Step { None, Linked, Renamed };
    QString from_;
    QString to_;
    Step step_ = Step::None;
};

}  // namespace core
