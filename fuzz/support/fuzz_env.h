// What the fuzz targets need of the machine: a scratch folder of their own, an
// install of the product registered in the native registry store (with the
// sink logging DLL, and optionally the tests' scriptable icon module, in its
// engine directory), files written byte for byte, and the count of open descriptors.
// Native only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

// Stops the process with a message when an invariant does not hold: the
// fuzzer reports the input as a crash.
#define FUZZ_CHECK(condition)                                                                      \
    do {                                                                                           \
        if (!(condition)) {                                                                        \
            std::fprintf(stderr, "%s:%d: invariant failed: %s\n", __FILE__, __LINE__, #condition); \
            std::abort();                                                                          \
        }                                                                                          \
    } while (0)

namespace vorn::fuzz {

enum class Companions {
    kNone,    // no logging DLL, no icon module
    kLogger,  // the sink logging DLL
    kLoggerAndIcon
};

// Makes the scratch folder and registers an install below it. Call once, from
// LLVMFuzzerInitialize, before anything asks for the engine directory.
void SetUpInstall(Companions companions);

// The engine directory as the module computes it ("Z:\...\Kelda\").
const std::u16string& EngineDir();
// The engine directory as a native path ("/tmp/.../Kelda/").
const std::string& NativeEngineDir();

// Writes `size` bytes to `native` (replacing it); aborts when it cannot.
void WriteFile(const std::string& native, const uint8_t* data, size_t size);
// A file in the scratch folder: its native path and its path as the module is
// given it.
struct ScratchFile {
    std::string native;
    std::u16string product;
};
ScratchFile ScratchPath(const std::string& name);

// Sets what the icon module's CheckIcon returns (its low byte is the answer).
void SetIconAnswer(uint32_t answer);
// Lines the sink logging DLL has received.
long LoggedLines();

// The process's open file descriptors.
int OpenDescriptors();

}  // namespace vorn::fuzz
