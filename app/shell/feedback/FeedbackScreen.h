#pragma once

#include "app/shell/feedback/FeedbackType.h"
#include "app/ui/navigation/Page.h"

#include <QPointer>

#include <qcorotask.h>

#include <memory>

class QButtonGroup;
class QFrame;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;

namespace lockmere {

class BusyButton;
class FeedbackClient;

// "Feedback senden" (route "/feedback"): a bug report, a feature wish or other feedback, sent
// through the own cloud's client; sending needs the user's sign-in there. The text must hold
// at least 10 characters after trimming; the trimmed text is sent.
class FeedbackScreen : public Page {
    Q_OBJECT
public:
    explicit FeedbackScreen(std::shared_ptr<FeedbackClient> client, QWidget* parent = nullptr);

    FeedbackType feedbackType() const { return type_; }
    void setFeedbackType(FeedbackType type);
    QPushButton* segment(FeedbackType type) const;
    bool isBusy() const { return busy_; }

    QCoro::Task<void> sendFeedback();

private:
    QFrame* buildSegments(QWidget* content);
    void buildTextSection(QVBoxLayout* layout, QWidget* content);
    QFrame* buildInfoBox(QWidget* content);
    bool validateForm();
    void limitText();

    std::shared_ptr<FeedbackClient> client_;
    FeedbackType type_ = FeedbackType::bug;
    QButtonGroup* segments_;
    QPlainTextEdit* text_;
    QLabel* error_;
    QLabel* counter_;
    BusyButton* send_;
    bool busy_ = false;
};

}  // namespace lockmere
