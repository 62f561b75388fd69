#pragma once
#include <QString>
#include <QStringList>

namespace platform {

// The word processor that shows the documents we write (.docx, .rtf).
class WordProcessor {
public:
    virtual ~WordProcessor() = default;
    // True when a program that opens .docx files is installed.
    virtual bool isRegistered() const = 0;
    // Opens a saved document in it for the physician; false when it could not be started.
    virtual bool show(const QString& path) = 0;
};

// The desktop's default handler for .docx (xdg-mime), else LibreOffice Writer.
class SystemWordProcessor final : public WordProcessor {
public:
    bool isRegistered() const override;
    bool show(const QString& path) override;
};

// For tests: says what it is told and remembers what it showed.
class RecordingWordProcessor final : public WordProcessor {
public:
    bool registered = true;
    QStringList shown;
    bool isRegistered() const override { return registered; }
    bool show(const QString& path) override
    {
        shown.append(path);
        return registered;
    }
};

}  // namespace platform
