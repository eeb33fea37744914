/*
 * Checks how vault entries become the JSON records for the native autofill side and how the
 * service reacts to the answers of its channel. The record tests call the static conversion
 * directly and need no channel. The channel test installs a scripted channel in the process-wide
 * service instance, runs each call to its end with runTask and then reads what the channel
 * recorded. That instance outlives the test, so a guard takes the channel out again.
 */
#include "app/core/errors/Exceptions.h"
#include "app/integration/autofill/AutofillService.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

using namespace lockmere;
using namespace lockmere::test;

namespace {

class ScriptedChannel : public AutofillChannel {
public:
    enum class Answer { ok, missing, platformError };
    explicit ScriptedChannel(Answer answer) : answer_(answer) {}
    QCoro::Task<void> invoke(QString method, const Json& arguments) override {
        // Recording comes before the scripted answer, so a call that throws can still be inspected
        // afterwards.
        methods.append(method);
        // Holds the arguments of the latest call only; each further call overwrites them.
        sent = arguments;
        if (answer_ == Answer::missing)
            throw MissingNativeHandler();
        if (answer_ == Answer::platformError)
            throw AutofillPlatformError(QStringLiteral("Dienst nicht bereit"));
        co_return;
    }
    QStringList methods;
    Json sent;

private:
    Answer answer_;
};

// Works through its destructor, so the channel is also removed when an ASSERT leaves the test
// early or an exception passes through.
struct ChannelGuard {
    ~ChannelGuard() { AutofillService::instance().setChannel(nullptr); }
};

}  // namespace

TEST(AutofillService, RecordsCarryTheFieldsAndTheirFallbacks) {
    VaultEntry full = VaultEntry::create({.id = QString("e1"),
                                          .title = "Bank",
                                          .username = QString("anna"),
                                          .password = QString("pw"),
                                          .email = QString("a@b.de"),
                                          .website = QString("bank.de"),
                                          .otp = TotpConfig{"SECRET", "SHA256", 8, 60},
                                          .iconBase64 = QString("aWNvbg==")});
    VaultEntry bare = VaultEntry::create({.id = QString("e2"), .title = "Notiz", .email = QString("c@d.de")});

    // The record is compared as dumped text, which pins the order of the keys as well as their
    // values.
    const Json fullRecord = AutofillService::toAutofillRecord(full);
    EXPECT_EQ(json::dump(fullRecord),
              R"({"id":"e1","title":"Bank","username":"anna","password":"pw","email":"a@b.de","website":"bank.de",)"
              R"("domain":"bank.de","iconBase64":"aWNvbg==","otpSecret":"SECRET","otpAlgorithm":"SHA256",)"
              R"("otpDigits":8,"otpPeriod":60})");
    EXPECT_EQ(json::dump(AutofillService::toAutofillRecord(bare)),
              R"({"id":"e2","title":"Notiz","username":"c@d.de","password":"","email":"c@d.de","website":"",)"
              R"("domain":"","iconBase64":null,"otpSecret":"","otpAlgorithm":"SHA1","otpDigits":6,"otpPeriod":30})");
}

TEST(AutofillService, RecordDomainIsTheHostInTheFormTheBrowserReports) {
    struct Case {
        const char* website;
        const char* domain;
    };
    const Case cases[] = {
        {"https://Login.Example.com:8443/a", "login.example.com"},
        {"www.bank.de", "www.bank.de"},
        {"https://bücher.de/", "xn--bcher-kva.de"},
        {"xn--bcher-kva.de", "xn--bcher-kva.de"},
        {"https://192.168.1.1:8080", "192.168.1.1"},
        {"exa mple.com", ""},  // no host name: the native side gets nothing to match
        {"http//example.com", ""},
    };
    for (const Case& c : cases) {
        const Json record = AutofillService::toAutofillRecord(
            VaultEntry::create({.title = "X", .website = QString::fromUtf8(c.website)}));
        EXPECT_EQ(record["domain"], c.domain) << c.website;
        // The website goes out exactly as entered, even where no domain could be derived from it.
        EXPECT_EQ(record["website"], c.website);
    }
}

TEST(AutofillService, ChannelAnswers) {
    ChannelGuard guard;
    const QList<VaultEntry> entries = {VaultEntry::create({.title = "A"}), VaultEntry::create({.title = "B"})};

    // No native side at all, and a channel without a handler: both end quietly.
    runTask(AutofillService::instance().updateEntries(entries));
    runTask(AutofillService::instance().clearAutofillData());
    auto missing = std::make_shared<ScriptedChannel>(ScriptedChannel::Answer::missing);
    AutofillService::instance().setChannel(missing);
    runTask(AutofillService::instance().updateEntries(entries));
    runTask(AutofillService::instance().clearAutofillData());
    EXPECT_EQ(missing->methods, QStringList({"updateEntries", "clearEntries"}));
    // The clear came last, so its null arguments have replaced the entries of the update.
    EXPECT_EQ(missing->sent.is_null(), true);

    auto failing = std::make_shared<ScriptedChannel>(ScriptedChannel::Answer::platformError);
    AutofillService::instance().setChannel(failing);
    try {
        runTask(AutofillService::instance().updateEntries(entries));
        ADD_FAILURE() << "no failure";
    } catch (const AutofillException& e) {
        // The platform's message survives as the tail of the service's own exception text.
        EXPECT_EQ(e.message(), "Autofill-Einträge konnten nicht aktualisiert werden: Dienst nicht bereit");
    }
    // Must hold before the next line may index the second entry.
    ASSERT_EQ(failing->sent["entries"].size(), 2u);
    EXPECT_EQ(failing->sent["entries"][1]["title"], "B");
    runTask(AutofillService::instance().clearAutofillData());  // its failure is ignored
}
