#include "JoinSteps.h"

#include <algorithm>
#include <cmath>

namespace JoinSteps {

namespace {

// An edge's own level in the sentences weighs as much as twice all its joins:
// a step is mended mostly where an edge strays from its level, as the
// spectrum of a word heard beside the whole sentence depends on that too.
constexpr double AnchorWeight = 2;
constexpr int Rounds = 200;

} // namespace

std::vector<Change> Solve(const std::vector<Join>& joins, const std::vector<Change>& anchors, double most)
{
    const size_t files = anchors.size();
    std::vector<Change> changes(files);
    // One side at a time set to its least-squares best, the other held; a
    // join's wish is held within twice the bound, so that one odd sentence
    // does not drag the rest.
    const auto wish = [&](double value) { return std::clamp(value, -2 * most, 2 * most); };
    for (int round = 0; round < Rounds; ++round) {
        std::vector<double> sum(files, 0), count(files, 0);
        for (const Join& j : joins) {
            sum[j.right] += wish(j.sentence - j.joined + changes[j.left].end);
            ++count[j.right];
        }
        for (size_t f = 0; f < files; ++f) {
            const double weight = AnchorWeight * std::max(1.0, count[f]);
            changes[f].start = std::clamp((sum[f] + weight * anchors[f].start) / (count[f] + weight), -most, most);
        }
        std::fill(sum.begin(), sum.end(), 0);
        std::fill(count.begin(), count.end(), 0);
        for (const Join& j : joins) {
            sum[j.left] += wish(j.joined + changes[j.right].start - j.sentence);
            ++count[j.left];
        }
        for (size_t f = 0; f < files; ++f) {
            const double weight = AnchorWeight * std::max(1.0, count[f]);
            changes[f].end = std::clamp((sum[f] + weight * anchors[f].end) / (count[f] + weight), -most, most);
        }
    }
    return changes;
}

double MeanMiss(const std::vector<Join>& joins, const std::vector<Change>& changes)
{
    double sum = 0;
    for (const Join& j : joins)
        sum += std::abs(j.joined + changes[j.right].start - changes[j.left].end - j.sentence);
    return joins.empty() ? 0 : sum / double(joins.size());
}

} // namespace JoinSteps
