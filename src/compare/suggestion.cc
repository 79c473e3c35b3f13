// The rule of the suggestion.
#include "compare/suggestion.h"

#include <algorithm>

namespace compare {
namespace {

// Whether a fit holds the files: as it is, or once the names that keep it from them are
// changed.
using Holds = bool (*)(const Fit& fit);

bool HoldsAsItIs(const Fit& fit) {
  return fit.fits;
}

bool HoldsOnceRenamed(const Fit& fit) {
  return std::all_of(fit.why_not.begin(), fit.why_not.end(), [](const WhyNot& why) {
    return why.lack == Lack::kBadNames || why.lack == Lack::kSameNames;
  });
}

// The choices that hold the files and may be suggested, each with what it leaves free.
template <typename Visit>
void ForEachCandidate(const Comparison& c, Holds holds, Visit visit) {
  for (const SizeRow& row : c.sizes) {
    for (const auto& [fs, fit] : row.fits) {
      const Choice choice{row.cluster, fs};
      if (fit && holds(*fit) && Suggestible(choice)) visit(choice, fit->free_bytes);
    }
  }
}

std::optional<Choice> MostFree(const Comparison& c, Holds holds) {
  std::optional<Choice> best;
  std::uint64_t best_free = 0;
  // Rows go up in size, so a tie goes to the larger one.
  ForEachCandidate(c, holds, [&](const Choice& choice, std::uint64_t free) {
    if (!best || free >= best_free) {
      best = choice;
      best_free = free;
    }
  });
  return best;
}

std::optional<Choice> Usual(const Comparison& c, Holds holds) {
  std::optional<Choice> usual;
  std::uint64_t usual_free = 0;
  for (const auto& [fs, cluster] : c.default_cluster) {
    if (!cluster) continue;
    const Choice choice{*cluster, fs};
    const Fit* fit = c.FitOf(choice);
    if (fit == nullptr || !holds(*fit) || !Suggestible(choice)) continue;
    if (!usual || fit->free_bytes > usual_free) {
      usual = choice;
      usual_free = fit->free_bytes;
    }
  }
  return usual;
}

std::uint64_t MarginBytes(const Comparison& c) {
  return static_cast<std::uint64_t>(static_cast<long double>(*c.request.volume_bytes) *
                                    static_cast<long double>(c.request.margin_percent) / 100);
}

// The largest size within the margin of the most free; of two formats at it, the one that
// leaves more.
Choice LargestWithinMargin(const Comparison& c, Holds holds, const Choice& most_free,
                           std::uint64_t least_free) {
  Choice largest = most_free;
  std::uint64_t largest_free = 0;
  ForEachCandidate(c, holds, [&](const Choice& choice, std::uint64_t free) {
    if (free < least_free) return;
    if (choice.cluster > largest.cluster ||
        (choice.cluster == largest.cluster && free > largest_free)) {
      largest = choice;
      largest_free = free;
    }
  });
  return largest;
}

Picks Pick(const Comparison& c, Holds holds) {
  Picks p;
  p.most_free = MostFree(c, holds);
  if (!p.most_free) return p;
  p.usual = Usual(c, holds);
  const std::uint64_t most = c.FitOf(*p.most_free)->free_bytes;
  const std::uint64_t margin = MarginBytes(c);
  if (p.usual && most - c.FitOf(*p.usual)->free_bytes <= margin) {
    p.suggested = p.usual;
  } else {
    p.suggested = LargestWithinMargin(c, holds, *p.most_free, most > margin ? most - margin : 0);
  }
  p.format_command = FormatCommand(p.suggested->fs, p.suggested->cluster,
                                   c.request.device.empty() ? "DEVICE" : c.request.device);
  return p;
}

}  // namespace

void Suggest(Comparison& c) {
  c.picks = Pick(c, HoldsAsItIs);
  if (c.picks.suggested || !c.request.volume_bytes) return;
  if (Picks renamed = Pick(c, HoldsOnceRenamed); renamed.suggested) {
    c.once_renamed = std::move(renamed);
  }
}

}  // namespace compare
