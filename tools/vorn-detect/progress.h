// A one-line progress display on stderr, shown only when stderr is a terminal
// and the work has gone on for a moment.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>

namespace vorn::scan {

class Progress {
  public:
    explicit Progress(bool enabled);
    ~Progress();

    // "found N files" while walking, "examined i of n" while scanning; redrawn
    // at most a few times a second.
    void Walking(size_t found);
    void Examined(size_t done, size_t total);
    // Removes the line, so that other output starts on a clean line.
    void Clear();

  private:
    void Show(const std::string& text);

    bool m_enabled;
    std::chrono::steady_clock::time_point m_start;
    std::chrono::steady_clock::time_point m_last;
    size_t m_shownWidth = 0;
};

}  // namespace vorn::scan
