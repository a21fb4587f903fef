#include "run/worker.h"

#include "run/protocol.h"
#include "system/names.h"

namespace vorn::scan {

namespace {

// Outcomes go out before the worker waits for more files, and every few
// files while it has more, so the scanner can hand out the next ones.
constexpr size_t kAnswerEvery = 16;
constexpr size_t kAnswerBytes = 16 * 1024;

}  // namespace

int RunWorker(WorkerEnds& ends, const std::filesystem::path& modulePath,
              const std::string& shownModule, const ExamineSettings& settings) {
    // The scanner ended before this worker could be tied to it (see
    // PrepareWorker): nobody waits for its answers.
    if (ends.pipes.PeerGone()) {
        return 0;
    }
    Examiner examiner;
    protocol::Hello hello;
    ends.mark.Set(ExaminingMark::kStarting);
    hello.start = examiner.Start(modulePath, shownModule, settings);
    ends.mark.Set(0);
    if (!ends.pipes.Send(protocol::EncodeHello(hello)) || !hello.start.ok) {
        return 3;
    }
    std::string answers;
    size_t unsent = 0;
    std::string body;
    while (ends.pipes.Receive(body)) {
        const std::optional<protocol::Request> request = protocol::DecodeRequest(body);
        if (!request) {
            return 4;
        }
        protocol::OutcomeMessage answer;
        answer.sequence = request->sequence;
        ends.mark.Set(ExaminingMark::For(request->sequence));
        answer.outcome =
            examiner.Examine(PathOfNativeBytes(request->nativePath), request->modulePath,
                             request->followLink, request->part, &answer.spread);
        ends.mark.Set(0);
        answers += protocol::EncodeOutcomeToSend(answer);
        ++unsent;
        if (!ends.pipes.HasFrameBuffered() || unsent >= kAnswerEvery ||
            answers.size() >= kAnswerBytes) {
            if (!ends.pipes.Send(answers)) {
                return 0;  // the scanner is gone
            }
            answers.clear();
            unsent = 0;
        }
    }
    return 0;
}

}  // namespace vorn::scan
