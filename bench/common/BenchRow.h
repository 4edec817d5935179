// SPDX-License-Identifier: MIT
// The line a benchmark prints for the table scripts/bench.sh shows at its end (the format is
// described at the top of that script):
//   ROW<TAB>benchmark<TAB>unit<TAB>ours best<TAB>ours median<TAB>reference<TAB>reference best<TAB>reference median<TAB>aim
// The aim bounds the ratio ours / reference: "<=1.5" where less is better (times, memory),
// ">=0.9" where more is better (throughput); it also says which sample of a side is its best.
#pragma once

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace bench {

// The middle sample, or the mean of the two middle ones.
inline double Median(std::vector<double> samples)
{
    if (samples.empty())
        return 0;
    std::sort(samples.begin(), samples.end());
    const size_t middle = samples.size() / 2;
    return samples.size() % 2 ? samples[middle] : (samples[middle - 1] + samples[middle]) / 2;
}

inline double Best(const std::vector<double>& samples, bool moreIsBetter)
{
    if (samples.empty())
        return 0;
    return moreIsBetter ? *std::max_element(samples.begin(), samples.end())
                        : *std::min_element(samples.begin(), samples.end());
}

// One row from the samples of both sides; `aim` is "<=X" or ">=X".
inline void PrintRow(const std::string& benchmark, const std::string& unit, const std::vector<double>& ours,
                     const std::string& reference, const std::vector<double>& theirs, const std::string& aim)
{
    const bool moreIsBetter = aim.rfind(">=", 0) == 0;
    std::printf("ROW\t%s\t%s\t%.6g\t%.6g\t%s\t%.6g\t%.6g\t%s\n", benchmark.c_str(), unit.c_str(),
                Best(ours, moreIsBetter), Median(ours), reference.c_str(), Best(theirs, moreIsBetter), Median(theirs),
                aim.c_str());
    std::fflush(stdout);
}

}  // namespace bench
