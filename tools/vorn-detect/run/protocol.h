// What the scanner and its worker processes say to each other over a pair of
// pipes: frames of a 32-bit little-endian length and that many bytes, whose
// first byte names the message. Encoding and decoding only; decoding takes
// any bytes and never reads past them.
//
//   hello    worker -> scanner, once: it started (or why it could not)
//   request  scanner -> worker: examine this file
//   outcome  worker -> scanner: what the examination of a request gave
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "model/examiner_start.h"
#include "model/outcome.h"
#include "model/spread.h"

namespace vorn::scan::protocol {

// A frame longer than this is refused by the reader.
constexpr uint32_t kMaxFrame = 64u << 20;

enum class Kind : uint8_t { kHello = 1, kRequest = 2, kOutcome = 3 };

struct Hello {
    ExaminerStart start;
};

struct Request {
    uint64_t sequence = 0;
    std::string nativePath;  // the path's bytes in the system's form (UTF-16LE on Windows)
    std::u16string modulePath;
    bool followLink = true;  // the file may be reached through a link
    SpreadPart part;         // a part of a container's members only
};

struct OutcomeMessage {
    uint64_t sequence = 0;
    // The worker asks for the container to be read in parts: the outcome is
    // then the file's own, without its members.
    SpreadPart spread;
    Outcome outcome;
};

// Each returns a whole frame, length included.
std::string EncodeHello(const Hello& hello);
std::string EncodeRequest(const Request& request);
std::string EncodeOutcome(const OutcomeMessage& message);
// The frame a worker sends for `message`: where its body would be longer
// than `limit` (the reader's kMaxFrame), that of an outcome saying so
// instead, `worker-failed`, which keeps only the name's finding.
std::string EncodeOutcomeToSend(const OutcomeMessage& message, uint32_t limit = kMaxFrame);

// The kind of a frame's body (the bytes after the length); nothing when the
// body is empty or of no known kind.
std::optional<Kind> KindOf(std::string_view body);
// Each takes a frame's body; nothing when it is not a well-formed message of
// that kind.
std::optional<Hello> DecodeHello(std::string_view body);
std::optional<Request> DecodeRequest(std::string_view body);
std::optional<OutcomeMessage> DecodeOutcome(std::string_view body);

// The length a frame's 4-byte header announces.
uint32_t FrameLength(const unsigned char header[4]);

}  // namespace vorn::scan::protocol
