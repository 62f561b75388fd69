/*
 * Builds command buttons with an object name, tooltip and command icon. addToolCommand places its
 * button on the given tool bar with the caption beside the icon. iconToolButton returns an
 * icon-only, auto-raised button for the caller to place.
 */
#include "widgets/toolcommand.h"

#include "widgets/icons.h"

#include <QToolBar>
#include <QToolButton>

QToolButton* addToolCommand(QToolBar* bar, const char* name, const QString& text, const QString& icon)
{
    auto* button = new QToolButton;
    button->setObjectName(QString::fromLatin1(name));
    button->setText(text);
    button->setToolTip(text);
    button->setIcon(widgets::commandIcon(icon));
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // The tool bar takes the button as a widget and becomes its parent.
    bar->addWidget(button);
    return button;
}

QToolButton* iconToolButton(const char* name, const QString& hint, const QString& icon)
{
    auto* button = new QToolButton;
    button->setObjectName(QString::fromLatin1(name));
    button->setToolTip(hint);
    button->setIcon(widgets::commandIcon(icon));
    button->setAutoRaise(true);
    return button;
}
