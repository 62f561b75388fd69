#pragma once
#include <QString>

#include <atomic>
#include <mutex>

namespace data {

// The failure text of a backup the physician (or a failed step beside it) stopped.
inline QString stoppedText() { return QStringLiteral("Архивация прервана"); }

// Shared between a backup running on a worker thread and the window that shows it.
class BackupProgress {
public:
    // 0..1000 of the whole backup.
    int permille() const { return permille_.load(); }
    void setPermille(int value) { permille_.store(qBound(0, value, 1000)); }
    // What is being done now ("Копирование базы данных...").
    QString stage() const
    {
        std::lock_guard lock(mutex_);
        return stage_;
    }
    void setStage(const QString& text)
    {
        std::lock_guard lock(mutex_);
        stage_ = text;
    }
    void cancel() { cancelled_.store(true); }
    bool cancelled() const { return cancelled_.load(); }

private:
    std::atomic<int> permille_{0};
    std::atomic<bool> cancelled_{false};
    mutable std::mutex mutex_;
    QString stage_;
};

}  // namespace data
