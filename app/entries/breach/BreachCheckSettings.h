#pragma once

#include <QString>

namespace lockmere {

// Where and how fast the breach check asks. The defaults are those of the program; tests point
// the base address at a stand-in on the loopback interface and shorten the pacing.
struct BreachCheckSettings {
    // Scheme and host of the password-range service; "/range/<prefix>" is appended.
    QString baseAddress = QStringLiteral("https://api.pwnedpasswords.com");
    int pacingMs = 1600;           // at most one request per pacing interval
    int requestTimeoutMs = 15000;  // whole request, answer included
};

}  // namespace lockmere
