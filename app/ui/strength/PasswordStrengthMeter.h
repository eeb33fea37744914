#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

#include <array>

class QVariantAnimation;

namespace lockmere {

// A password strength score (0..4) as four segments side by side, optionally with its German
// label below. Segment i takes the score's colour when i < score, else the theme's neutral
// colour; colour changes fade over 300 ms. For assistive technology the meter is one node,
// "Passwortstärke: <label>, <score> von 4".
class PasswordStrengthMeter : public QWidget {
    Q_OBJECT

public:
    explicit PasswordStrengthMeter(int score = 0, bool showLabel = true, QWidget* parent = nullptr);

    // Scores outside 0..4 are limited to that range.
    void setScore(int score);
    int score() const { return score_; }
    void setShowLabel(bool show);
    bool showLabel() const { return showLabel_; }

    static QString labelFor(int score);
    static QColor colorFor(int score);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QColor neutralColor() const;
    QColor targetColor(int segment) const;
    // Starts the fade from the colours shown now to those of the current score.
    void animateToScore();
    void snapToScore();
    void updateAccessibleName();

    int score_ = 0;
    bool showLabel_ = true;
    std::array<QColor, 4> shown_;  // colours painted now
    std::array<QColor, 4> from_;
    QColor labelShown_;
    QColor labelFrom_;
    QVariantAnimation* fade_;
};

}  // namespace lockmere
