/*
 * Translates vault entries into JSON records and sends them through channel_, and checks the calls
 * that come in from the native side. Outgoing calls copy the channel pointer, build the arguments,
 * wait for the answer and, for entries, wipe the texts before reporting a failure. Incoming calls
 * reach a static handler that uses no state of the service. The constructor sets up both
 * directions; setChannel replaces only the outgoing one.
 */
#include "app/integration/autofill/AutofillService.h"

#include "app/core/crypto/Wipe.h"
#include "app/core/errors/Exceptions.h"
#include "app/core/model/EntryDomain.h"
#include "app/integration/autofill/MessengerAutofillChannel.h"
#include "app/integration/bridge/DomainMatch.h"
#include "app/platform/Environment.h"

#include <stdexcept>

namespace lockmere {

namespace {

// An unset value becomes an empty string, so the record's text fields never turn into null through
// this helper.
std::string text(const std::optional<QString>& value) { return value ? json::toStd(*value) : std::string(); }

// The entry's host in the form the bridge compares (punycode, lower case), so that a native side
// matches the host a browser reports; nothing for a website whose host is no host name.
std::optional<QString> recordDomain(const VaultEntry& entry) {
    // The result is empty in two cases, when the entry has no host and when comparableHost rejects
    // it; the record shows both as an empty "domain".
    const std::optional<QString> host = entryDomain(entry);
    return host ? comparableHost(*host) : std::nullopt;
}

// The records carry passwords and one-time secrets; their texts are wiped once sent.
void wipeTexts(Json& value) {
    // Works in place through references, so it has to be given the object that was sent and not a
    // copy. Lists and maps are walked recursively; map keys, numbers and nulls are left as they
    // are.
    if (value.is_string()) {
        wipe(value.get_ref<std::string&>());
    } else if (value.is_structured()) {
        for (auto& item : value)
            wipeTexts(item);
    }
}

// Has to run before requireText: a lookup in a value that is not a map finds nothing, so optional
// keys would pass unnoticed.
void requireMap(const Json& arguments, const QString& method) {
    if (!arguments.is_object())
        throw std::invalid_argument(method.toStdString() + ": the arguments are not a map");
}

// A text under `key`; null or absent only when `nullable`.
void requireText(const Json& arguments, const char* key, bool nullable) {
    // With nullable set, an absent or null "packageName" passes, but the number 5 still throws.
    const auto it = arguments.find(key);
    if (it == arguments.end() || it->is_null()) {
        if (!nullable)
            throw std::invalid_argument(std::string("\"") + key + "\" is missing");
        return;
    }
    if (!it->is_string())
        throw std::invalid_argument(std::string("\"") + key + "\" is not a text");
}

}  // namespace

AutofillService::AutofillService() {
    MethodChannel channel(channelName());
    channel.setMethodCallHandler(&AutofillService::handleMethodCall);
    channel_ = std::make_shared<MessengerAutofillChannel>(channel);
}

AutofillService& AutofillService::instance() { return Environment::current().part<AutofillService>(); }

Json AutofillService::handleMethodCall(const QString& method, const Json& arguments) {
    if (method == QLatin1String("onAutofillRequest")) {
        requireMap(arguments, method);
        requireText(arguments, "requestId", false);
        requireText(arguments, "packageName", true);
        requireText(arguments, "webDomain", true);
        // An absent, null or empty list passes; otherwise every element has to be a text.
        const auto fieldTypes = arguments.find("fieldTypes");
        if (fieldTypes != arguments.end() && !fieldTypes->is_null()) {
            if (!fieldTypes->is_array())
                throw std::invalid_argument("\"fieldTypes\" is not a list");
            for (const Json& type : *fieldTypes) {
                if (!type.is_string())
                    throw std::invalid_argument("\"fieldTypes\" holds a value that is not a text");
            }
        }
    } else if (method == QLatin1String("onSaveRequest")) {
        requireMap(arguments, method);
        // All four are optional, so an empty map is accepted here, whereas "onAutofillRequest"
        // insists on "requestId".
        for (const char* key : {"username", "password", "webDomain", "packageName"})
            requireText(arguments, key, true);
    }
    return nullptr;
}

// Every record has the same twelve keys whatever the entry lacks, so a reader need not test for
// their presence.
Json AutofillService::toAutofillRecord(const VaultEntry& entry) {
    Json record = Json::object();
    record["id"] = json::toStd(entry.id);
    record["title"] = json::toStd(entry.title);
    // The email stands in only when the username is unset. With no username and the email "x",
    // both fields hold "x"; a username that is set but empty stays empty.
    record["username"] = text(entry.username ? entry.username : entry.email);
    record["password"] = text(entry.password);
    record["email"] = text(entry.email);
    record["website"] = text(entry.website);
    record["domain"] = text(recordDomain(entry));
    // Unlike the text fields, a missing icon is sent as null.
    record["iconBase64"] = entry.iconBase64 ? Json(json::toStd(*entry.iconBase64)) : Json(nullptr);
    // An entry without a one-time code gets an empty secret along with SHA1, 6 digits and 30
    // seconds, so the empty secret is what tells it apart.
    record["otpSecret"] = entry.otp ? json::toStd(entry.otp->secret) : std::string();
    record["otpAlgorithm"] = entry.otp ? json::toStd(entry.otp->algorithm) : std::string("SHA1");
    record["otpDigits"] = entry.otp ? entry.otp->digits : 6;
    record["otpPeriod"] = entry.otp ? entry.otp->period : 30;
    return record;
}

QCoro::Task<void> AutofillService::updateEntries(QList<VaultEntry> entries) {
    // The local copy keeps the channel alive across the wait below, even if setChannel replaces
    // the member meanwhile.
    std::shared_ptr<AutofillChannel> channel = channel_;
    if (!channel)
        co_return;  // no native side on this platform
    Json records = Json::array();
    for (const VaultEntry& entry : entries)
        records.push_back(toAutofillRecord(entry));
    // Lives in the coroutine until the answer has arrived, because the channel receives it by
    // reference.
    Json arguments = Json::object();
    arguments["entries"] = std::move(records);
    // Failures are stored and raised only after the wipe, so the secrets are cleared on every
    // outcome. A missing handler sets neither variable, and the call then ends as if it had
    // succeeded.
    std::optional<QString> platformMessage;
    std::exception_ptr otherFailure;
    try {
        const QString method = QStringLiteral("updateEntries");
        co_await channel->invoke(method, arguments);
    } catch (const MissingNativeHandler&) {
    } catch (const AutofillPlatformError& e) {
        platformMessage = e.message();
    } catch (...) {
        otherFailure = std::current_exception();
    }
    wipeTexts(arguments);
    if (platformMessage)
        throw AutofillException(QStringLiteral("Autofill-Einträge konnten nicht aktualisiert werden: ") +
                                *platformMessage);
    // Any other failure leaves with its original type, without the AutofillException wording.
    if (otherFailure)
        std::rethrow_exception(otherFailure);
}

QCoro::Task<void> AutofillService::clearAutofillData() {
    std::shared_ptr<AutofillChannel> channel = channel_;
    if (!channel)
        co_return;
    // Covers every exception type, so the caller cannot tell from the result whether the native
    // side really cleared its data.
    try {
        const QString method = QStringLiteral("clearEntries");
        const Json none;
        co_await channel->invoke(method, none);
    } catch (...) {
    }
}

}  // namespace lockmere
