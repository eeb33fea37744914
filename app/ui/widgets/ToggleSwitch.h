#pragma once

#include <QAbstractButton>

class QVariantAnimation;

namespace lockmere {

// An on/off switch: a primary thumb on a primary track at 30 % opacity when on, a hint-coloured
// thumb on an outline-coloured track when off. It is a checkable button: toggled(bool).
class ToggleSwitch : public QAbstractButton {
    Q_OBJECT
public:
    explicit ToggleSwitch(QWidget* parent = nullptr);

    QSize sizeHint() const override { return {52, 32}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void checkStateSet() override;
    void nextCheckState() override;

private:
    QVariantAnimation* slide_;
};

}  // namespace lockmere
