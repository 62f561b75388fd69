#pragma once
#include <QGroupBox>

class QLineEdit;
class QPlainTextEdit;
class DateFieldBinding;
namespace data {
class Connection;
class Dataset;
}
namespace widgets {
class MessageService;
}

// The current patient's main data beside the list, edited in place: typing puts the patient row
// into edit state, moving to another patient posts it and stores it in the file at once.
class PatientPanel : public QGroupBox {
    Q_OBJECT
public:
    explicit PatientPanel(QWidget* parent = nullptr);
    void bind(data::Dataset& patients, data::Connection& connection, widgets::MessageService& messages);
    // Stores a date still being typed, before the row is posted.
    void commitTypedDates();

private:
    void storeLeftPatient(data::Dataset& patients, data::Connection& connection, widgets::MessageService& messages);

    struct Edit {
        QWidget* editor;
        QString field;
        bool isDate;
    };
    QList<Edit> edits_;
    QList<DateFieldBinding*> dateBindings_;
    bool storing_ = false;
};
