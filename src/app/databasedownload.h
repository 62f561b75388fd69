#pragma once
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <atomic>
#include <functional>
#include <memory>

class QFile;
class QNetworkAccessManager;
class QNetworkReply;
class QThread;
class QTimer;

// Fetches a database archive by HTTP(S) GET into a folder. The bytes go to a temporary file
// beside the target; after a complete "200" whose length matches, the archive is read back (a
// zip whose "main.sqlite" entry matches its CRC) on a worker thread, and only then, synced,
// takes the target's name, which must still be free. A broken, refused, damaged, stopped or
// timed-out transfer leaves no file behind. Redirects are followed (never from https to http).
class DatabaseDownload : public QObject {
    Q_OBJECT
public:
    explicit DatabaseDownload(QObject* parent = nullptr);
    ~DatabaseDownload() override;

    // No data for this long ends the transfer with a message.
    void setTimeout(int ms) { timeoutMs_ = ms; }
    int timeout() const { return timeoutMs_; }

    // False, with finished() already sent, when the transfer could not even start.
    bool start(const QUrl& url, const QString& target);
    void cancel();
    bool isRunning() const;
    // An encrypted archive is opened with the password this asks for (empty: given up).
    std::function<QString()> askPassword;
    // The last archive received was encrypted.
    bool wasEncrypted() const { return encrypted_; }

signals:
    void progress(qint64 received, qint64 total);  // total -1 when the server did not say
    // ok: the file is in place under its name; otherwise `message` says why in Russian.
    void finished(bool ok, const QString& message);

private:
    void onReadyRead();
    void onFinished();
    void verify();
    void onVerified(const QString& fault);
    void fail(const QString& message);
    void cleanUp();

    QNetworkAccessManager* network_ = nullptr;
    QPointer<QNetworkReply> reply_;
    std::unique_ptr<QFile> file_;  // the temporary file the bytes go to
    QThread* verifier_ = nullptr;
    std::atomic<bool> stopVerifying_{false};
    QTimer* watchdog_ = nullptr;
    QString target_;
    int timeoutMs_ = 30000;
    bool timedOut_ = false;
    bool cancelled_ = false;
    bool writeFailed_ = false;
    bool encrypted_ = false;
    qint64 received_ = 0;
};
