#pragma once

namespace lockmere::bench {

// Run by the benchmark program in a child process of its own (`--import-probe <file>` with one
// of kdbx-inflating, kdbx-strings, kdbx-fields, csv-rows, csv-50mb): builds that hostile import
// file in a temporary folder, resets the process's peak memory, reads it as the import's worker
// does and prints "ms=<time> peak_kib=<peak resident KiB> outcome=<the refusal text>". Returns
// the exit code.
int runImportProbe(int argc, char** argv);

}  // namespace lockmere::bench
