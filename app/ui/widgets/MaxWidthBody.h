#pragma once

#include <QWidget>

namespace lockmere {

// Centres its content horizontally and limits it to 600 logical pixels; on a narrower window
// the content takes the full width. The height is not limited.
class MaxWidthBody : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxWidth = 600;

    explicit MaxWidthBody(QWidget* content, QWidget* parent = nullptr);

    QWidget* content() const { return content_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    void place();

    QWidget* content_;
};

}  // namespace lockmere
