/*
 * Exercises the autofill method channel in both directions over the shared messenger, with calls
 * and answers in the standard codec. For incoming calls a helper plays the native side: it encodes
 * a call, sends it and decodes the envelope that comes back. For outgoing calls the test installs
 * a native handler that records what arrives and answers with success or an error. Messenger and
 * service are shared instances, so a guard takes the handler and the channel off again when that
 * test ends.
 */
#include "app/core/errors/Exceptions.h"
#include "app/integration/autofill/AutofillService.h"
#include "app/integration/autofill/MessengerAutofillChannel.h"
#include "app/platform/messaging/ChannelMessenger.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

using namespace lockmere;
using namespace lockmere::test;

namespace {

// What the program answers when the native side calls `method`.
standard_codec::Envelope callFromNative(const QString& method, const Json& arguments) {
    std::optional<QByteArray> answer;
    // The reply callback writes to a local variable, so the answer has to arrive before send
    // returns; the check below fails if it doesn't.
    ChannelMessenger::instance().send(AutofillService::channelName(),
                                      standard_codec::encodeMethodCall(method, arguments),
                                      [&](std::optional<QByteArray> a) { answer = std::move(a); });
    EXPECT_TRUE(answer);
    // A missing or undecodable answer becomes a failed envelope, so the caller can go on comparing
    // without reading an empty optional.
    return answer ? standard_codec::decodeEnvelope(*answer).value_or(standard_codec::Envelope{false})
                  : standard_codec::Envelope{false};
}

// Works in its destructor, so it also cleans up when an exception leaves the test. The handler
// holds references to locals of the test and must not stay installed after them.
struct NativeSideGuard {
    ~NativeSideGuard() {
        ChannelMessenger::instance().setNativeHandler(AutofillService::channelName(), {});
        AutofillService::instance().setChannel(nullptr);
    }
};

}  // namespace

TEST(AutofillChannel, IncomingCallsAreTypeCheckedAndAnsweredWithNull) {
    AutofillService::instance();  // installs the handler of incoming calls
    struct Case {
        const char* method;
        Json arguments;
        bool accepted;
    };
    // requestId must be present and a string. The other fields may be absent, and webDomain may be
    // null, but a wrong type is refused, down to a single number inside fieldTypes. A save request
    // may be an empty object but not null. An unknown method is answered with success whatever its
    // arguments.
    const std::vector<Case> cases = {
        {"onAutofillRequest", Json::object({{"requestId", "r1"}}), true},
        {"onAutofillRequest",
         Json::object({{"requestId", "r1"},
                       {"packageName", "de.bank"},
                       {"webDomain", nullptr},
                       {"fieldTypes", Json::array({"username", "password"})}}),
         true},
        {"onAutofillRequest", Json::object(), false},
        {"onAutofillRequest", Json::object({{"requestId", 7}}), false},
        {"onAutofillRequest", Json::object({{"requestId", "r1"}, {"webDomain", true}}), false},
        {"onAutofillRequest", Json::object({{"requestId", "r1"}, {"fieldTypes", Json::array({"a", 1})}}), false},
        {"onAutofillRequest", Json::object({{"requestId", "r1"}, {"fieldTypes", "password"}}), false},
        {"onAutofillRequest", Json::array({"r1"}), false},
        {"onSaveRequest", Json::object({{"username", "anna"}, {"password", "pw"}}), true},
        {"onSaveRequest", Json::object(), true},
        {"onSaveRequest", Json::object({{"password", 12}}), false},
        {"onSaveRequest", nullptr, false},
        {"somethingElse", 42, true},
    };
    for (const Case& c : cases) {
        const standard_codec::Envelope answer = callFromNative(c.method, c.arguments);
        EXPECT_EQ(answer.success, c.accepted) << c.method << " " << json::dump(c.arguments);
        // Accepted calls carry no data back, so the result is null; refused ones share one error
        // code.
        if (c.accepted)
            EXPECT_TRUE(answer.result.is_null());
        else
            EXPECT_EQ(answer.code, "error");
    }
}

TEST(AutofillChannel, OutgoingCallsReachTheNativeSideInTheStandardEncoding) {
    NativeSideGuard guard;
    AutofillService& service = AutofillService::instance();
    service.setChannel(std::make_shared<MessengerAutofillChannel>(MethodChannel(AutofillService::channelName())));
    const VaultEntry entry = VaultEntry::create(
        {.id = QString("e1"), .title = "Bank", .password = QString("pw"), .website = QString("bank.de")});

    // Without a native side both calls end quietly.
    runTask(service.updateEntries({entry}));
    // The channel is set but no native handler is installed yet, so neither call may throw. Both
    // also go unrecorded, as the list of methods at the end confirms.
    runTask(service.clearAutofillData());

    QStringList methods;
    Json received;
    // Stays set once it is true, so the later clear call gets the error answer as well.
    bool failNext = false;
    ChannelMessenger::instance().setNativeHandler(
        AutofillService::channelName(), [&](const QByteArray& message, const ChannelMessenger::Reply& reply) {
            const auto call = standard_codec::decodeMethodCall(message);
            methods.append(call->method);
            received = call->arguments;
            reply(failNext ? standard_codec::encodeError("UNAVAILABLE", QString("Dienst nicht bereit"))
                           : standard_codec::encodeSuccess(nullptr));
        });
    runTask(service.updateEntries({entry}));
    // Comparing the dumped text checks the whole message: an object with one key, `entries`,
    // holding the record the service builds for this entry.
    EXPECT_EQ(json::dump(received),
              json::dump(Json::object({{"entries", Json::array({AutofillService::toAutofillRecord(entry)})}})));

    failNext = true;
    try {
        runTask(service.updateEntries({entry}));
        // Reached only when the call didn't throw, which would otherwise let the test pass
        // unnoticed.
        ADD_FAILURE() << "no error";
    } catch (const AutofillException& e) {
        // The native message follows the service's own opening words; the code UNAVAILABLE doesn't
        // appear in the text.
        EXPECT_EQ(e.message(), "Autofill-Einträge konnten nicht aktualisiert werden: Dienst nicht bereit");
    }
    runTask(service.clearAutofillData());  // its errors are ignored
    // Three calls reached the handler: the successful update, the refused one and the clear, which
    // went out although its answer was an error.
    EXPECT_EQ(methods, QStringList({"updateEntries", "updateEntries", "clearEntries"}));
    // The last recorded call is the clear, and it carries no arguments.
    EXPECT_TRUE(received.is_null());
}
