// The rule of the suggestion.
#include "compare/suggestion.h"

namespace compare {
namespace {

// The choices that hold the files and may be suggested, each with what it leaves free.
template <typename Visit>
void ForEachCandidate(const Comparison& c, Visit visit) {
  for (const SizeRow& row : c.sizes) {
    for (const auto& [fs, fit] : row.fits) {
      const Choice choice{row.cluster, fs};
      if (fit && fit->fits && Suggestible(choice)) visit(choice, fit->free_bytes);
    }
  }
}

std::optional<Choice> MostFree(const Comparison& c) {
  std::optional<Choice> best;
  std::uint64_t best_free = 0;
  // Rows go up in size, so a tie goes to the larger one.
  ForEachCandidate(c, [&](const Choice& choice, std::uint64_t free) {
    if (!best || free >= best_free) {
      best = choice;
      best_free = free;
    }
  });
  return best;
}

std::optional<Choice> Usual(const Comparison& c) {
  std::optional<Choice> usual;
  std::uint64_t usual_free = 0;
  for (const auto& [fs, cluster] : c.default_cluster) {
    if (!cluster) continue;
    const Choice choice{*cluster, fs};
    const Fit* fit = c.FitOf(choice);
    if (fit == nullptr || !fit->fits || !Suggestible(choice)) continue;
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
Choice LargestWithinMargin(const Comparison& c, std::uint64_t least_free) {
  Choice largest = *c.most_free;
  std::uint64_t largest_free = 0;
  ForEachCandidate(c, [&](const Choice& choice, std::uint64_t free) {
    if (free < least_free) return;
    if (choice.cluster > largest.cluster ||
        (choice.cluster == largest.cluster && free > largest_free)) {
      largest = choice;
      largest_free = free;
    }
  });
  return largest;
}

}  // namespace

void Suggest(Comparison& c) {
  c.most_free = MostFree(c);
  if (!c.most_free) return;
  c.usual = Usual(c);
  const std::uint64_t most = c.FitOf(*c.most_free)->free_bytes;
  const std::uint64_t margin = MarginBytes(c);
  if (c.usual && most - c.FitOf(*c.usual)->free_bytes <= margin) {
    c.suggested = c.usual;
  } else {
    c.suggested = LargestWithinMargin(c, most > margin ? most - margin : 0);
  }
  c.format_command = FormatCommand(c.suggested->fs, c.suggested->cluster,
                                   c.request.device.empty() ? "DEVICE" : c.request.device);
}

}  // namespace compare
