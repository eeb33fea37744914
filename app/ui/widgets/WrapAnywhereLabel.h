#pragma once

#include <QLabel>
#include <QTextLayout>

namespace lockmere {

// Plain text that wraps between any two characters, so one long unbroken word (a generated
// password) never widens the page. Centred lines; the text is selectable with the mouse
// (drag, double-click for all) and copied with the copy shortcut or the context menu.
class WrapAnywhereLabel : public QLabel {
    Q_OBJECT
public:
    explicit WrapAnywhereLabel(QWidget* parent = nullptr);

    // Sets the text and drops the selection (hides QLabel::setText for callers of this type).
    void setText(const QString& text);
    QString selectedText() const;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // Lays the text out for `width` and returns the height it needs. Laid out anew for each use
    // rather than kept, so no copy of the text outlives the label's own.
    int layoutFor(int width, QTextLayout& layout) const;
    int topOffset() const;
    int positionAt(const QPoint& point) const;
    void copySelection() const;

    int anchor_ = 0;
    int cursor_ = 0;
};

}  // namespace lockmere
