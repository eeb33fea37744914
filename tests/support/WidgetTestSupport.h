#pragma once

#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QWidget>

namespace lockmere::test {

// The shown dialog of type T among the top-level windows, or nullptr.
template <typename T>
T* visibleDialogOf() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* dialog = qobject_cast<T*>(widget); dialog && dialog->isVisible())
            return dialog;
    }
    return nullptr;
}

// The widget of type T below `parent` whose object name is `name`; a missing one fails the test
// and gives nullptr.
template <typename T>
T* childNamed(const QObject* parent, const QString& name) {
    T* child = parent ? parent->findChild<T*>(name) : nullptr;
    if (!child)
        ADD_FAILURE() << "no " << T::staticMetaObject.className() << " named " << name.toStdString();
    return child;
}

// The first push button below `parent` with exactly `text`, or nullptr.
inline QPushButton* buttonNamed(QWidget* parent, const QString& text) {
    for (QPushButton* button : parent->findChildren<QPushButton*>()) {
        if (button->text() == text)
            return button;
    }
    return nullptr;
}

// Rejects every shown dialog and lets the rejections run.
inline void closeVisibleDialogs() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* dialog = qobject_cast<QDialog*>(widget); dialog && dialog->isVisible())
            dialog->reject();
    }
    drainEvents();
}

}  // namespace lockmere::test
