#pragma once

namespace lockmere::bench {

// Run by the benchmark program in a child process of its own (`--import-probe <file>` with one
// of kdbx-inflating, kdbx-strings, kdbx-fields, csv-rows, csv-50mb): builds that hostile import
// file in a temporary folder, resets the process's peak memory, reads it as the import's worker
// does and prints "ms=<time> peak_kib=<peak resident KiB> outcome=<the refusal text>". Returns
// the exit code.
int runImportProbe(int argc, char** argv);

// `--kdbx-read <file> <password>`: reads a KeePass database as the import's workers do (key
// derivation on a thread of its own, decryption, parsing and mapping on the pool) and prints
// the number of entries; the run to time as a whole against another program that reads the
// same file.
int runKdbxRead(int argc, char** argv);

// `--kdbx-write <KeePass XML> <file> <password> <Argon2d MiB> <iterations> <lanes>`: writes the
// XML as a KeePass 4 database (AES, gzip) with the tests' writer, for `--kdbx-read` and the
// other program to read.
int runKdbxWrite(int argc, char** argv);

}  // namespace lockmere::bench
