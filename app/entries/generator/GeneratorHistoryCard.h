#pragma once

#include "app/core/model/GeneratorHistoryItem.h"

#include <QWidget>

#include <functional>

class QLabel;

namespace lockmere {

class IconActionButton;

// One remembered password: masked (one bullet per character, at most 16) until revealed, the
// line "<date>  |  <length> Zeichen  |  <charset>", a reveal button and a copy button.
class GeneratorHistoryCard : public QWidget {
    Q_OBJECT
public:
    GeneratorHistoryCard(const GeneratorHistoryItem& item, std::function<void()> onCopy, QWidget* parent = nullptr);
    ~GeneratorHistoryCard() override;

    void setRevealed(bool revealed);
    bool isRevealed() const { return revealed_; }
    QString shownPassword() const;
    QString detailLine() const;
    IconActionButton* revealButton() const { return reveal_; }
    IconActionButton* copyButton() const { return copy_; }

    static QString detailLineFor(const GeneratorHistoryItem& item);
    static QString maskedText(qsizetype length);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void showPassword();

    QString password_;
    bool revealed_ = false;
    QLabel* passwordLabel_;
    QLabel* detail_;
    IconActionButton* reveal_;
    IconActionButton* copy_;
};

}  // namespace lockmere
