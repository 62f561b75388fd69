/*
 * Downloads a database archive over HTTP or HTTPS into a temporary part file beside the target,
 * checks it, and only then renames it to the target. start opens the request; onReadyRead appends
 * the body of a 200 answer; onFinished tests the outcome and hands over to verify, which may ask
 * for a password and runs the archive check on a worker thread. onVerified joins that thread and
 * performs the rename. Every failure goes through fail, which deletes the part file and emits
 * finished(false, message); success emits finished(true, {}). A single-shot watchdog, restarted on
 * every read and progress report, aborts a reply that stays silent.
 */
#include "app/databasedownload.h"

#include "core/backuprules.h"
#include "data/backuparchive.h"
#include "data/dberror.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTemporaryFile>
#include <QThread>
#include <QTimer>

namespace {

// A name beside `target` for the bytes on their way; the caller removes it.
std::unique_ptr<QFile> reserveBeside(const QString& target, QString* error)
{
    // QTemporaryFile replaces XXXXXX with unique characters, so a target of base.zip gives
    // base.zip.<random>.part, and two downloads never share a part file.
    QTemporaryFile reserve(target + QStringLiteral(".XXXXXX.part"));
    // Without this the reserved file would vanish when reserve goes out of scope.
    reserve.setAutoRemove(false);
    if (!reserve.open()) {
        *error = reserve.errorString();
        return {};
    }
    auto file = std::make_unique<QFile>(reserve.fileName());
    reserve.close();
    if (!file->open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        *error = file->errorString();
        // The reserved empty file is deleted when it cannot be reopened, so a failed start leaves
        // nothing behind.
        QFile::remove(file->fileName());
        return {};
    }
    return file;
}

}  // namespace

// The network manager and watchdog are children of this object and are destroyed with it.
DatabaseDownload::DatabaseDownload(QObject* parent) : QObject(parent), network_(new QNetworkAccessManager(this))
{
    watchdog_ = new QTimer(this);
    watchdog_->setSingleShot(true);
    connect(watchdog_, &QTimer::timeout, this, [this] {
        // The flag is set before abort, so onFinished reports a timeout rather than the generic
        // abort error.
        timedOut_ = true;
        if (reply_)
            reply_->abort();
    });
}

// Stops everything without calling back into this half-destroyed object: the disconnects keep
// onVerified and onFinished from running, and the worker thread is joined before it is deleted.
DatabaseDownload::~DatabaseDownload()
{
    cancelled_ = true;
    if (verifier_) {
        stopVerifying_ = true;
        verifier_->disconnect(this);
        verifier_->wait();
        delete verifier_;
    }
    if (reply_) {
        reply_->disconnect(this);
        reply_->abort();
    }
    cleanUp();
}

// Returns false without emitting anything when a download or check is already running; on a bad
// address or an uncreatable part file it emits finished(false, ...) and also returns false.
bool DatabaseDownload::start(const QUrl& url, const QString& target)
{
    if (isRunning())
        return false;
    // Flags from an earlier download would otherwise make this one fail at once.
    timedOut_ = cancelled_ = writeFailed_ = false;
    received_ = 0;
    target_ = target;
    if (!url.isValid() || url.host().isEmpty() ||
        (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https"))) {
        emit finished(false, QStringLiteral("Неверный адрес сервера: ") + url.toString());
        return false;
    }
    QString why;
    file_ = reserveBeside(target, &why);
    if (!file_) {
        emit finished(false, QStringLiteral("Не удалось создать файл ") + target + QStringLiteral(": ") + why);
        return false;
    }
    QNetworkRequest request(url);
    // Follows up to 10 redirects, except those that would go from HTTPS to HTTP.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setMaximumRedirectsAllowed(10);
    reply_ = network_->get(request);
    connect(reply_, &QNetworkReply::readyRead, this, &DatabaseDownload::onReadyRead);
    connect(reply_, &QNetworkReply::downloadProgress, this, [this](qint64 received, qint64 total) {
        // Each progress report restarts the timer, so the timeout measures silence, not total
        // duration.
        watchdog_->start(timeoutMs_);
        emit progress(received, total);
    });
    connect(reply_, &QNetworkReply::finished, this, &DatabaseDownload::onFinished);
    watchdog_->start(timeoutMs_);
    return true;
}

// Still true while the archive check runs, after the reply itself is gone.
bool DatabaseDownload::isRunning() const { return !reply_.isNull() || verifier_; }

// Aborting makes the reply finish, and onFinished then sees cancelled_; during the check,
// stopVerifying_ makes the progress callback return false, and onVerified reports the
// cancellation.
void DatabaseDownload::cancel()
{
    cancelled_ = true;
    stopVerifying_ = true;
    if (reply_)
        reply_->abort();
}

void DatabaseDownload::onReadyRead()
{
    watchdog_->start(timeoutMs_);
    // Only the final answer's body goes to the file (not that of a redirect or an error page).
    const int status = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // The buffer is drained even when the bytes are discarded.
    const QByteArray bytes = reply_->readAll();
    if (status != 200 || writeFailed_)
        return;
    // A short write stops the download; chunks that arrive later are dropped by the writeFailed_
    // test above.
    if (file_->write(bytes) != bytes.size()) {
        writeFailed_ = true;
        reply_->abort();
        return;
    }
    received_ += bytes.size();
}

// Bytes still buffered are written first; the reply's data is copied out before it is released,
// then the checks run in a fixed order: cancel, timeout, write error, HTTP status, network error,
// missing status, length.
void DatabaseDownload::onFinished()
{
    watchdog_->stop();
    if (reply_->bytesAvailable() > 0)
        onReadyRead();
    const QVariant statusValue = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const int status = statusValue.toInt();
    const QString reason = reply_->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
    const QVariant length = reply_->header(QNetworkRequest::ContentLengthHeader);
    const QNetworkReply::NetworkError error = reply_->error();
    const QString errorString = reply_->errorString();
    // deleteLater, because this runs from the reply's own finished signal.
    reply_->deleteLater();
    reply_ = nullptr;

    if (cancelled_)
        return fail(QStringLiteral("Загрузка прервана."));
    if (timedOut_)
        return fail(QStringLiteral("Сервер не отвечает: за %1 с не пришло ни байта. Загрузка прервана.")
                        .arg(QLocale().toString(timeoutMs_ / 1000.0, 'f', timeoutMs_ % 1000 ? 1 : 0)));
    if (writeFailed_)
        return fail(QStringLiteral("Не удалось записать файл ") + target_ + QStringLiteral(": ") + file_->errorString());
    // Comes before the network-error test so an HTTP error shows the server's code and reason
    // rather than a generic text.
    if (statusValue.isValid() && status != 200)
        return fail(QStringLiteral("Сервер ответил: %1 %2").arg(status).arg(reason));
    if (error != QNetworkReply::NoError)
        return fail(errorString);
    if (!statusValue.isValid())
        return fail(QStringLiteral("Неизвестная ошибка"));
    // With Content-Length 1000 and received_ 900, the message reads 900 of 1000 bytes.
    if (length.isValid() && length.toLongLong() != received_)
        return fail(QStringLiteral("Файл получен не полностью: %1 из %2 байт.").arg(received_).arg(length.toLongLong()));
    // Flushing before close surfaces a buffered write error while it can still be reported.
    if (!file_->flush()) {
        return fail(QStringLiteral("Не удалось записать файл ") + target_ + QStringLiteral(": ") + file_->errorString());
    }
    file_->close();
    verify();
}

// The encryption test and password prompt run on the calling thread; an empty password or a
// missing askPassword callback fails without starting the check.
void DatabaseDownload::verify()
{
    // Reading a large archive back takes seconds: off the window's thread.
    auto fault = std::make_shared<QString>();
    const QString path = file_->fileName();
    const QString entry = QString::fromLatin1(core::kBackupCopyName);
    QByteArray password;
    encrypted_ = data::isEntryEncrypted(path, entry);
    if (encrypted_) {
        password = (askPassword ? askPassword() : QString()).toUtf8();
        if (password.isEmpty())
            return fail(QStringLiteral("Архив зашифрован: без пароля резервной копии его не проверить, файл не "
                                       "сохранён."));
        // A wrong password is caught here, before the thread starts, so it gets its own message
        // instead of a generic corruption error.
        if (!data::passwordOpensEntry(path, entry, password))
            return fail(QStringLiteral("Неверный пароль архива: файл не сохранён."));
    }
    stopVerifying_ = false;
    verifier_ = QThread::create([this, path, entry, password, fault] {
        try {
            data::checkArchiveEntry(path, entry, [this](double) { return !stopVerifying_.load(); }, password);
            data::syncFile(path);
        } catch (const std::exception& e) {
            *fault = data::errorText(e);
        }
    });
    // finished is emitted from the worker thread, so with this as context the lambda runs queued
    // on this object's thread.
    connect(verifier_, &QThread::finished, this, [this, fault] { onVerified(*fault); });
    verifier_->start();
}

void DatabaseDownload::onVerified(const QString& fault)
{
    // wait guarantees the thread has fully ended before it is deleted.
    verifier_->wait();
    delete verifier_;
    verifier_ = nullptr;
    if (cancelled_)
        return fail(QStringLiteral("Загрузка прервана."));
    if (!fault.isEmpty())
        return fail(QStringLiteral("Полученный файл повреждён или не является архивом базы данных (нужен zip-архив "
                                   "с файлом main.sqlite), он не сохранён.\n") + fault);
    // The target was free when the download began; a file that took its name since stays.
    if (QFileInfo::exists(target_))
        return fail(QStringLiteral("Файл ") + target_ + QStringLiteral(" появился во время загрузки; полученный "
                                                                      "архив не сохранён, повторите загрузку."));
    if (!file_->rename(target_))
        return fail(QStringLiteral("Не удалось записать файл ") + target_ + QStringLiteral(": ") + file_->errorString());
    // The pointer must be dropped after the rename: cleanUp deletes file_'s current name, which is
    // now the target.
    file_.reset();
    emit finished(true, {});
}

void DatabaseDownload::fail(const QString& message)
{
    // The part file is deleted before listeners hear of the failure.
    cleanUp();
    emit finished(false, message);
}

// Does nothing when file_ is already null, as after a successful rename or a second call.
void DatabaseDownload::cleanUp()
{
    if (file_) {
        file_->close();
        QFile::remove(file_->fileName());  // the target is untouched
        file_.reset();
    }
}
