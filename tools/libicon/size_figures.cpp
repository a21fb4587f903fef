#include "size_figures.h"

#include <algorithm>
#include <numeric>

namespace vorn::icon {

std::vector<SizeFigure> SizeFigures(const std::vector<Fingerprint>& sizes, int sameShape,
                                    int sameColour) {
    const size_t n = sizes.size();
    // Each size's group, named by its smallest index, joined pair by pair.
    std::vector<size_t> group(n);
    std::iota(group.begin(), group.end(), size_t{0});
    const auto root = [&group](size_t i) {
        while (group[i] != i) {
            i = group[i];
        }
        return i;
    };
    for (size_t i = 0; i < n; ++i) {
        for (size_t j = i + 1; j < n; ++j) {
            if (ShapeDistance(sizes[i], sizes[j]) <= sameShape ||
                ColourDistance(sizes[i], sizes[j]) <= sameColour) {
                const size_t a = root(i), b = root(j);
                group[std::max(a, b)] = std::min(a, b);
            }
        }
    }
    std::vector<size_t> members(n, 0);
    for (size_t i = 0; i < n; ++i) {
        ++members[root(i)];
    }
    const size_t most = n == 0 ? 0 : *std::max_element(members.begin(), members.end());
    const bool told = std::count(members.begin(), members.end(), most) == 1;
    const auto ofFigure = [&](size_t i) { return !told || members[root(i)] == most; };

    std::vector<SizeFigure> figures(n);
    for (size_t i = 0; i < n; ++i) {
        figures[i].otherFigure = !ofFigure(i);
        for (size_t j = 0; j < n; ++j) {
            if (j != i && ofFigure(j)) {
                figures[i].shape = std::min(figures[i].shape, ShapeDistance(sizes[i], sizes[j]));
                figures[i].colour = std::min(figures[i].colour, ColourDistance(sizes[i], sizes[j]));
            }
        }
    }
    return figures;
}

}  // namespace vorn::icon
