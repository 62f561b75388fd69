/*
 * Installs itself as an application-wide event filter, so input in any window restarts an
 * elapsed-time stamp. A single-shot timer compares that stamp with the idle time and calls lockNow
 * when the time has run out. lockNow covers each visible top-level window with a filled child
 * widget, swaps its title for the program's name, then blocks in waitForPassword. While it waits,
 * the filter swallows input and tool tips aimed at widgets outside the lock window, covers windows
 * that appear, and keeps covers sized and titles hidden. When it returns, covers go and titles and
 * focus come back.
 */
#include "app/desklock.h"

#include "app/lockwindow.h"
#include "core/settings.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QToolTip>
#include <QVBoxLayout>
#include <QWidget>

#include <utility>

namespace app {

namespace {

const QString kProgramName = QStringLiteral("Тарволен");
constexpr QKeyCombination kLockKeys(Qt::ControlModifier, Qt::Key_L);

// These events count as someone at the desk. While unlocked, each restarts the idle stamp; while
// locked, each is swallowed outside the lock window. TouchBegin is the only touch event listed.
bool isInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
        return true;
    default:
        return false;
    }
}

// What shows nothing of a patient: tool tips and help pop-ups are dropped while locked.
bool showsText(QEvent::Type type) { return type == QEvent::ToolTip || type == QEvent::WhatsThis; }

// The cover is a child of the window, so it moves with it and dies with it. It fills the window's
// rect and is raised above its siblings, so it hides every field while the fields and their
// contents stay untouched.
QWidget* makeCover(QWidget* window)
{
    auto* cover = new QWidget(window);
    cover->setObjectName(QStringLiteral("lockCover"));
    cover->setAutoFillBackground(true);
    auto* text = new QLabel(QStringLiteral("Программа заблокирована"), cover);
    text->setAlignment(Qt::AlignCenter);
    auto* layout = new QVBoxLayout(cover);
    layout->addWidget(text);
    cover->setGeometry(window->rect());
    cover->raise();
    cover->show();
    return cover;
}

}  // namespace

DeskLock::DeskLock(const core::AppSettings& settings, QObject* parent) : QObject(parent), settings_(settings)
{
    // The dialog lives on this lambda's stack and exec runs a nested event loop. lockWindow_ is
    // set before exec, so when the dialog's Show event reaches the filter, isOwnWindow lets it and
    // its input through uncovered.
    waitForPassword = [this](const QString& storedPassword) {
        TfmLock window(storedPassword);
        lockWindow_ = &window;
        window.exec();
    };
    idleTimer_.setSingleShot(true);
    connect(&idleTimer_, &QTimer::timeout, this, &DeskLock::idleCheck);
    // Starting the stamp here makes the first idle check count from construction.
    sinceInput_.start();
    qApp->installEventFilter(this);
    scheduleIdleCheck();
}

DeskLock::~DeskLock() { qApp->removeEventFilter(this); }

bool DeskLock::available() const { return settings_.Defence; }

void DeskLock::setIdleTime(std::chrono::milliseconds idle)
{
    // Overrides only LockMinutes: idleTime still gives none while Defence is off.
    idleOverride_ = idle;
    // Restarting the stamp makes the new idle time count from now, not from the last input.
    sinceInput_.restart();
    scheduleIdleCheck();
}

// Returns none when Defence is off or, without an override, when LockMinutes is zero or negative.
// For example, LockMinutes 5 gives 300000 ms.
std::optional<std::chrono::milliseconds> DeskLock::idleTime() const
{
    if (!available())
        return std::nullopt;
    if (idleOverride_)
        return idleOverride_;
    if (settings_.LockMinutes <= 0)
        return std::nullopt;
    return std::chrono::minutes(settings_.LockMinutes);
}

// Input only stamps the time; the timer looks at the stamp when it runs out, so a moving mouse
// costs nothing but the stamp.
void DeskLock::scheduleIdleCheck()
{
    const auto idle = idleTime();
    if (!idle || locked_) {
        idleTimer_.stop();
        return;
    }
    // Example: an idle time of 300000 ms with 120000 ms since input arms the timer for 180000 ms.
    // A stamp already older than the idle time gives a negative remainder, which is raised to 0 so
    // the check runs at once.
    const auto left = *idle - std::chrono::milliseconds(sinceInput_.elapsed());
    idleTimer_.start(std::max(left, std::chrono::milliseconds(0)));
}

void DeskLock::idleCheck()
{
    const auto idle = idleTime();
    // If the lock was switched off since scheduling, the timer is not armed again.
    if (!idle)
        return;
    if (std::chrono::milliseconds(sinceInput_.elapsed()) >= *idle)
        lockNow();
    else
        scheduleIdleCheck();
}

// Blocks until waitForPassword returns. Returns at once if already locked or if Defence is off.
void DeskLock::lockNow()
{
    if (locked_ || !available())
        return;
    locked_ = true;
    idleTimer_.stop();
    // Kept in a QPointer so that after unlocking it can be reactivated, or skipped if it closed in
    // the meantime.
    activeWindow_ = QApplication::activeWindow();
    // coverWindow skips popups, so menus and drop-down lists are closed instead. The loop repeats
    // until no popup is active.
    while (QWidget* popup = QApplication::activePopupWidget())
        popup->close();
    // The filter only stops new tool tips, so one already showing is hidden here.
    QToolTip::hideText();
    for (QWidget* window : QApplication::topLevelWidgets())
        coverWindow(window);

    waitForPassword(settings_.Pass);

    lockWindow_.clear();
    locked_ = false;
    uncoverAll();
    if (activeWindow_)
        activeWindow_->activateWindow();
    // While locked, input never restarts the stamp. Without this restart, the elapsed time would
    // already exceed the idle time and the lock would return at once.
    sinceInput_.restart();
    scheduleIdleCheck();
}

void DeskLock::coverWindow(QWidget* window)
{
    // Hidden windows, popups, tool tips and the lock dialog itself are left uncovered.
    if (!window->isVisible() || window->windowType() == Qt::Popup || window->windowType() == Qt::ToolTip
        || window == lockWindow_)
        return;
    // The initial loop and a Show event can both reach one window. Keeping a single entry
    // preserves the first saved title.
    for (const Covered& done : covered_) {
        if (done.window == window)
            return;
    }
    covered_.append({window, window->windowTitle(), makeCover(window), window->focusWidget()});
    // The title reaches the task bar: the program's name, never a patient's.
    window->setWindowTitle(kProgramName);
}

void DeskLock::uncoverAll()
{
    // covered_ is emptied first, so the title changes made below find no entry in the filter.
    const QList<Covered> covered = std::exchange(covered_, {});
    for (const Covered& c : covered) {
        // The QPointer is null if the cover died with its window, and deleting null does nothing.
        delete c.cover.data();
        if (c.window)
            c.window->setWindowTitle(c.title);
        if (c.focus)
            c.focus->setFocus(Qt::OtherFocusReason);
    }
}

// widget->window() is the top-level widget, so every child of the lock dialog is let through.
bool DeskLock::isOwnWindow(const QWidget* widget) const { return lockWindow_ && widget->window() == lockWindow_; }

bool DeskLock::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (!locked_) {
        if (isInput(type))
            sinceInput_.restart();
        // Ctrl+L locks from every window: a modal one blocks the main window's menu shortcut.
        if (type == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->keyCombination() == kLockKeys && available()) {
            // lockNow returns only after unlocking, so this key press is consumed once the whole
            // lock has ended.
            lockNow();
            return true;
        }
        return false;
    }
    // Events for objects that are not widgets pass untouched.
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || isOwnWindow(widget))
        return false;
    if (type == QEvent::Show && widget->isWindow())
        coverWindow(widget);  // a window that opens while locked is covered too
    if (type == QEvent::Resize) {
        for (const Covered& c : std::as_const(covered_)) {
            if (c.window == widget && c.cover)
                c.cover->setGeometry(widget->rect());
        }
    }
    // The check against kProgramName keeps this handler's own setWindowTitle from firing it again.
    if (type == QEvent::WindowTitleChange && widget->isWindow() && widget->windowTitle() != kProgramName) {
        for (Covered& c : covered_) {
            if (c.window == widget) {
                c.title = widget->windowTitle();  // kept for the unlock, shown only then
                widget->setWindowTitle(kProgramName);
            }
        }
    }
    // Only input, tool-tip and What's This events are swallowed. Painting, resizing and timers
    // still run, so windows keep updating under their covers.
    return isInput(type) || showsText(type);
}

}  // namespace app
