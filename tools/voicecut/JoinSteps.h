#pragma once

#include <cstddef>
#include <vector>

// How much louder to make each file at its start and at its end, in
// decibels, so that, joined, the files step from one to the next as the
// sentences do at the same word boundaries, and each edge stays near the
// level it has in the sentences: the least squares of both misses, every
// join of the sentences counted once, each change held within a bound.
namespace JoinSteps {

struct Join {
    size_t left = 0, right = 0; // the files, in their order there
    double joined = 0;          // the step from left's end to right's start as the files are
    double sentence = 0;        // the step the sentence makes there
};

struct Change {
    double start = 0, end = 0;
};

// files: how many files the joins name; anchors: per file, the change that
// brings each edge to its level in the sentences; most: the largest change.
std::vector<Change> Solve(const std::vector<Join>& joins, const std::vector<Change>& anchors, double most);

// The mean of |joined + right's start - left's end - sentence| over the joins.
double MeanMiss(const std::vector<Join>& joins, const std::vector<Change>& changes);

} // namespace JoinSteps
