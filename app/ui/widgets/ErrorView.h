#pragma once

#include <QWidget>

namespace lockmere {

// Stands in for a screen element whose construction failed: a plain surface with one fixed
// two-line text, whatever the error was.
class ErrorView : public QWidget {
    Q_OBJECT
public:
    explicit ErrorView(QWidget* parent = nullptr);

    static QString text();
};

}  // namespace lockmere
