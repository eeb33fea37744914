#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

#include <nlohmann/json.hpp>

namespace lockmere {

// One navigation step for the crash reports.
struct Breadcrumb {
    QDateTime timestamp;  // local time of recording
    QString category;     // always "navigation"
    QString message;

    // {"timestamp": UTC ISO-8601, "category", "message"}
    nlohmann::ordered_json toJson() const;
};

// The latest breadcrumbs in recording order; the oldest goes when a new one would exceed
// the limit.
class BreadcrumbLog {
public:
    static constexpr int kMaxEntries = 20;

    void add(Breadcrumb breadcrumb);
    QList<Breadcrumb> entries() const { return entries_; }  // a copy

private:
    QList<Breadcrumb> entries_;
};

}  // namespace lockmere
