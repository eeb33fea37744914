#include "app/entries/generator/PasswordGenerator.h"
#include "app/ui/strength/PasswordStrength.h"

#include <benchmark/benchmark.h>

namespace {

// Both run on the UI thread on every keystroke or regeneration.

void BM_PasswordStrength128(benchmark::State& state) {
    // Mixed classes, a leet-looking word, a sequence and no early exit.
    QString password;
    while (password.size() < 128)
        password += QStringLiteral("Tr0ub4dor&3xQ!zP7#k9mWq");
    password.truncate(128);
    for (auto _ : state)
        benchmark::DoNotOptimize(lockmere::passwordStrength(password));
}
BENCHMARK(BM_PasswordStrength128);

void BM_GeneratePassword128(benchmark::State& state) {
    lockmere::GeneratorConfig config;
    config.length = 128;
    for (auto _ : state)
        benchmark::DoNotOptimize(lockmere::generatePassword(config));
}
BENCHMARK(BM_GeneratePassword128);

}  // namespace
