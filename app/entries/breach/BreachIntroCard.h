#pragma once

#include <QFrame>

#include <functional>

class QLabel;
class QPushButton;

namespace lockmere {

// The top card of the breach check: shield (red once the last run found something, green
// otherwise), heading, explanation and the start button, or while running the progress
// button "Prüfe <done> / <total>..." with a stop button beside it.
class BreachIntroCard : public QFrame {
    Q_OBJECT
public:
    BreachIntroCard(std::function<void()> onStart, std::function<void()> onStop, QWidget* parent = nullptr);

    void setState(bool anyFound, bool running, int done, int total);

    QPushButton* startButton() const { return start_; }
    QPushButton* progressButton() const { return progress_; }
    QPushButton* stopButton() const { return stop_; }
    QString progressText() const;
    bool shieldIsRed() const { return red_; }

    static QString progressTextFor(int done, int total);

protected:
    void changeEvent(QEvent* event) override;

private:
    void paintShield();

    QLabel* shield_;
    QPushButton* start_ = nullptr;
    QWidget* runningRow_;
    QPushButton* progress_;
    QLabel* progressLabel_;
    QPushButton* stop_;
    bool red_ = false;
};

}  // namespace lockmere
