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

// A date column edited through a "____-__-__" mask: ten characters, dashes stored. The text
// reaches the dataset when the field is left: a blank mask stores an empty date, a real date is
// stored, and anything else (2024-13-45, 2023-02-29, a half-filled mask) is refused with a
// message and the field shows the stored value again, so nothing wrong is ever written.
class DateFieldBinding : public QObject {
    Q_OBJECT
public:
    DateFieldBinding(data::Dataset& dataset, const QString& field, QLineEdit* editor,
                     widgets::MessageService& messages);

    void load();
    void loadUnlessTyping();
    // Checks and stores the typed text now; false when it was refused.
    bool commit();

    static QString invalidDateMessage(const QString& text);

private:
    data::Dataset& dataset_;
    QString field_;
    QPointer<QLineEdit> editor_;
    widgets::MessageService& messages_;
    bool busy_ = false;
};
