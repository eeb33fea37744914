#pragma once

#include "app/integration/autofill/AutofillChannel.h"
#include "app/platform/messaging/MethodChannel.h"

namespace lockmere {

// The autofill channel over the program's method channels (standard method encoding). On a
// platform without a native autofill component every call finds no handler.
class MessengerAutofillChannel : public AutofillChannel {
public:
    explicit MessengerAutofillChannel(MethodChannel channel);

    QCoro::Task<void> invoke(QString method, const Json& arguments) override;

private:
    MethodChannel channel_;
};

}  // namespace lockmere
