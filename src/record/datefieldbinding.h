#pragma once
#include <QObject>
#include <QPointer>
#include <QString>

class QLineEdit;

namespace data {
class Dataset;
}
namespace widgets {
class MessageService;
}

// A date column read and typed as "dd.mm.yyyy" through a mask, stored as "yyyy-mm-dd". The
// text reaches the dataset when the field is left: a blank mask stores an empty date, a real
// date is stored, and anything else (45.13.2024, 29.02.2023, a half-filled mask) is refused
// with a message and the field shows the stored value again, so nothing wrong is ever written.
class DateFieldBinding : public QObject {
    Q_OBJECT
public:
    DateFieldBinding(data::Dataset& dataset, const QString& field, QLineEdit* editor,
                     widgets::MessageService& messages);

    void load();
    void loadUnlessTyping();
    // Checks and stores the typed text now; false when it was refused.
    bool commit();

private:
    data::Dataset& dataset_;
    QString field_;
    QPointer<QLineEdit> editor_;
    widgets::MessageService& messages_;
    bool busy_ = false;
    QString shown_;  // what load() put in the edit: unchanged, it stores nothing
};
