#pragma once

#include <QColor>
#include <QLabel>
#include <QMargins>

#include <optional>

namespace lockmere {

// A section heading: 13 px bold text with a letter spacing of 1, in the given colour or the
// theme's primary colour, optionally surrounded by `spacing`.
class SectionLabel : public QLabel {
    Q_OBJECT
public:
    explicit SectionLabel(const QString& text, std::optional<QColor> color = std::nullopt,
                          std::optional<QMargins> spacing = std::nullopt, QWidget* parent = nullptr);

    // The settings tab's spacing: 16 left and right, 8 above, 4 below.
    static QMargins settingsSpacing() { return QMargins(16, 8, 16, 4); }

    QColor textColor() const;

protected:
    void changeEvent(QEvent* event) override;

private:
    void applyColor();

    std::optional<QColor> color_;
    QColor applied_;
};

}  // namespace lockmere
