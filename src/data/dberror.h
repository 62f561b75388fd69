#pragma once
#include <QString>

#include <stdexcept>

namespace data {

// Every failure of the data layer: the text is what the user sees in the message box.
class DbError : public std::runtime_error {
public:
    explicit DbError(const QString& message, int sqliteCode = 0)
        : std::runtime_error(message.toStdString()), message_(message), code_(sqliteCode)
    {
    }
    QString message() const { return message_; }
    // SQLite's primary result code, 0 when the failure is our own.
    int sqliteCode() const { return code_; }

private:
    QString message_;
    int code_;
};

// The text of any failure as the physician reads it.
inline QString errorText(const std::exception& e)
{
    if (const auto* db = dynamic_cast<const DbError*>(&e))
        return db->message();
    return QString::fromUtf8(e.what());
}

}  // namespace data
