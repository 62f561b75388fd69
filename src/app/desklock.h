#pragma once
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <chrono>
#include <functional>
#include <optional>

class QWidget;
namespace core {
struct AppSettings;
}

namespace app {

// Locks the program when the physician leaves the desk: after the set minutes without keyboard
// or mouse input, or at once on request, every window is covered and retitled, so the next
// person in the room sees no patient, until the start password is typed. Nothing is closed,
// stored or given up: unlocking returns to the same window, field and half-typed text.
// Without a start password ("Defence" off) there is no lock.
class DeskLock : public QObject {
    Q_OBJECT
public:
    explicit DeskLock(const core::AppSettings& settings, QObject* parent = nullptr);
    ~DeskLock() override;

    bool available() const;
    bool isLocked() const { return locked_; }
    void lockNow();

    // The idle time instead of the settings' minutes (tests).
    void setIdleTime(std::chrono::milliseconds idle);
    // Returns once the password has been typed; by default TfmLock, modal over everything.
    std::function<void(const QString& storedPassword)> waitForPassword;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Covered {
        QPointer<QWidget> window;
        QString title;
        QPointer<QWidget> cover;
        QPointer<QWidget> focus;  // the window's own focus, given back on unlock
    };

    std::optional<std::chrono::milliseconds> idleTime() const;
    void scheduleIdleCheck();
    void idleCheck();
    void coverWindow(QWidget* window);
    void uncoverAll();
    bool isOwnWindow(const QWidget* widget) const;

    const core::AppSettings& settings_;
    std::optional<std::chrono::milliseconds> idleOverride_;
    QElapsedTimer sinceInput_;
    QTimer idleTimer_;
    bool locked_ = false;
    QList<Covered> covered_;
    QPointer<QWidget> activeWindow_;
    QPointer<QWidget> lockWindow_;
};

}  // namespace app
