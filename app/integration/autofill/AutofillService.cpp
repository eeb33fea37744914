#include "app/integration/autofill/AutofillService.h"

#include "app/core/crypto/Wipe.h"
#include "app/core/errors/Exceptions.h"
#include "app/core/model/EntryDomain.h"

namespace lockmere {

namespace {

std::string text(const std::optional<QString>& value) { return value ? json::toStd(*value) : std::string(); }

// The records carry passwords and one-time secrets; their texts are wiped once sent.
void wipeTexts(Json& value) {
    if (value.is_string()) {
        wipe(value.get_ref<std::string&>());
    } else if (value.is_structured()) {
        for (auto& item : value)
            wipeTexts(item);
    }
}

}  // namespace

AutofillService& AutofillService::instance() {
    static AutofillService service;
    return service;
}

Json AutofillService::toAutofillRecord(const VaultEntry& entry) {
    Json record = Json::object();
    record["id"] = json::toStd(entry.id);
    record["title"] = json::toStd(entry.title);
    record["username"] = text(entry.username ? entry.username : entry.email);
    record["password"] = text(entry.password);
    record["email"] = text(entry.email);
    record["website"] = text(entry.website);
    record["domain"] = text(entryDomain(entry));
    record["iconBase64"] = entry.iconBase64 ? Json(json::toStd(*entry.iconBase64)) : Json(nullptr);
    record["otpSecret"] = entry.otp ? json::toStd(entry.otp->secret) : std::string();
    record["otpAlgorithm"] = entry.otp ? json::toStd(entry.otp->algorithm) : std::string("SHA1");
    record["otpDigits"] = entry.otp ? entry.otp->digits : 6;
    record["otpPeriod"] = entry.otp ? entry.otp->period : 30;
    return record;
}

QCoro::Task<void> AutofillService::updateEntries(QList<VaultEntry> entries) {
    std::shared_ptr<AutofillChannel> channel = channel_;
    if (!channel)
        co_return;  // no native side on this platform
    Json records = Json::array();
    for (const VaultEntry& entry : entries)
        records.push_back(toAutofillRecord(entry));
    Json arguments = Json::object();
    arguments["entries"] = std::move(records);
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
    if (otherFailure)
        std::rethrow_exception(otherFailure);
}

QCoro::Task<void> AutofillService::clearAutofillData() {
    std::shared_ptr<AutofillChannel> channel = channel_;
    if (!channel)
        co_return;
    try {
        const QString method = QStringLiteral("clearEntries");
        const Json none;
        co_await channel->invoke(method, none);
    } catch (...) {
    }
}

}  // namespace lockmere
