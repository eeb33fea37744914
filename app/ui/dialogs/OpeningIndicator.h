#pragma once

#include <QWidget>

class QLabel;

namespace lockmere {

// The page the start gate shows while a vault opens at start-up: a progress circle in the
// primary colour above "Tresor wird geöffnet..." (14 px, on-surface colour at 60 %).
class OpeningIndicator : public QWidget {
    Q_OBJECT
public:
    explicit OpeningIndicator(QWidget* parent = nullptr);

    static QString text() { return QStringLiteral("Tresor wird geöffnet..."); }

protected:
    void changeEvent(QEvent* event) override;

private:
    void applyColors();

    QLabel* label_;
};

}  // namespace lockmere
