/*
 * Turns a breadcrumb into JSON and keeps the list of them bounded: with 20 entries held, a 21st is
 * appended and the first one dropped.
 */
#include "app/integration/crash/BreadcrumbLog.h"

namespace lockmere {

nlohmann::ordered_json Breadcrumb::toJson() const {
    nlohmann::ordered_json json;
    json["timestamp"] = timestamp.toUTC().toString(Qt::ISODateWithMs).toStdString();
    json["category"] = category.toStdString();
    json["message"] = message.toStdString();
    return json;
}

void BreadcrumbLog::add(Breadcrumb breadcrumb) {
    entries_.append(std::move(breadcrumb));
    while (entries_.size() > kMaxEntries)
        entries_.removeFirst();
}

}  // namespace lockmere
