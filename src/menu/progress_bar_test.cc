// The progress frame and bar on a screen of cells, as the evaluation pass draws them.
#include "menu/progress_bar.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "analysis/waste_accumulator.h"
#include "host/hosts/memory_host.h"
#include "host/text_line_reader.h"
#include "support/null_console.h"

namespace menu {
namespace {

// Sets up a listing of 400 equal entries whose measured length is its true length, so a full pass
// ends the bar at 50 cells. Tests that need another ratio change `listinglength` before the pass.
class ProgressTest : public ::testing::Test {
 protected:
  ProgressTest() {
    host_.console().TextMode();
    run::RunSettings& s = run_.settings;
    s.textcolor = 14;
    s.hilitecolor = 15;
    s.backcolor = 1;
    s.datecolumn = 30;
    s.clustersize = 4096;
    for (int i = 0; i < 400; ++i) listing_ += "FILE     TXT           700 05-31-94   6:22a\r\n";
    s.listinglength = static_cast<float>(listing_.size());
    host_.PutFile("c:\\tempdir.tm~", listing_);
  }
  const host::ScreenBuffer& screen() const { return host_.screen(); }

  host::MemoryHost host_;
  run::Run run_{host_};
  std::string listing_;
};

TEST_F(ProgressTest, FrameOnRows18And19) {
  DrawProgressFrame(run_);
  // The label takes 17 columns and the cells columns 18 to 67. The blank in column 68 shows that
  // the frame stops there.
  EXPECT_EQ(screen().Text(18, 1, 68), "Evaluating...(%) " + std::string(50, '\xB0') + " ");
  // Read from column 16, so "0" stands in column 17, "50" in 42 and 43, and "100" in 68 to 70.
  EXPECT_EQ(screen().Text(19, 16, 55),
            " 0" + std::string(24, ' ') + "50" + std::string(24, ' ') + "100");
  EXPECT_EQ(screen().at(18, 67).foreground, 14);
  EXPECT_EQ(screen().at(19, 70).background, 1);
}

TEST_F(ProgressTest, BarFillsItsFiftyCellsInTheHighlightColour) {
  DrawProgressFrame(run_);
  EvaluationPassWithBar(run_);
  // The two are equal only if the line ends are counted along with the text of each line.
  EXPECT_EQ(run_.settings.bytesread, run_.settings.listinglength);
  EXPECT_EQ(run_.settings.barlength, 50);
  // At the end the quotient is 50 + 50 / length, which rounds to 50. The 51st column read must
  // stay blank.
  EXPECT_EQ(screen().Text(18, 18, 51), std::string(50, '\xB2') + " ");
  EXPECT_EQ(screen().at(18, 18).foreground, 15);
  EXPECT_EQ(screen().at(18, 67).background, 1);
  EXPECT_EQ(run_.totals.shortcount, 400);
  // Afterwards the normal text colours are back.
  host_.console().Print("x", false);
  EXPECT_EQ(screen().at(19, 1).foreground, 14);
}

TEST_F(ProgressTest, HalfwayThroughTheListing) {
  run_.settings.listinglength = static_cast<float>(listing_.size() * 2);
  EvaluationPassWithBar(run_);
  // (17,600 x 50 + 50) / 35,200 = 25.0014...
  EXPECT_EQ(run_.settings.barlength, 25);
  // No frame was drawn in this test, so the cell after the bar is blank and not an empty-cell
  // mark.
  EXPECT_EQ(screen().Text(18, 18, 26), std::string(25, '\xB2') + " ");
}

TEST_F(ProgressTest, AListingLongerThanMeasuredStopsTheBarAtItsEnd) {
  // With a quarter of the true length the unclamped quotient would reach about 200 cells. Update
  // has to hold it at 50.
  run_.settings.listinglength = static_cast<float>(listing_.size() / 4);
  DrawProgressFrame(run_);
  EvaluationPassWithBar(run_);
  EXPECT_EQ(run_.settings.barlength, 50);
  EXPECT_EQ(screen().Text(18, 67, 2), "\xB2 ");
  EXPECT_EQ(screen().Text(19, 68, 3), "100");
}

TEST_F(ProgressTest, CommandModeDrawsNothing) {
  run_.settings.cmdmode = true;
  // No bar callback is passed to the pass, and the count below must come out right without a
  // measured length.
  run_.settings.listinglength = 0;
  analysis::EvaluationPass(run_);
  EXPECT_EQ(screen().Text(18), std::string(80, ' '));
  EXPECT_EQ(run_.totals.shortcount, 400);
}

/// Keeps the length of every bar drawn.
class BarRecorder : public test_support::NullConsole {
 public:
  // The text printed is the bar itself, so its size is the number of cells. A bar of 0 cells is
  // recorded too: `drawn_` starts at -1, so the first Update draws whatever the length.
  void Print(std::string_view text, bool) override { bars.push_back(text.size()); }

  std::vector<std::size_t> bars;
};

// Each length the bar takes line by line is drawn once, in order, whatever the listing's
// measured length.
TEST(ProgressBar, DrawsEachLengthItTakesOnce) {
  std::string listing;
  std::vector<std::size_t> lengths;
  for (std::size_t i = 0; i < 3000; ++i) {
    // 7 and 97 share no factor, so the lengths run through every value from 0 to 96, empty lines
    // included, in uneven steps.
    lengths.push_back(i * 7 % 97);
    listing += std::string(lengths.back(), 'x') + "\r\n";
  }
  // The true length ends the bar at 50 and 2.7 times that at 19. With 210 the bar jumps: after 2,
  // 11 and 27 bytes it has 1, 3 and 7 cells. With 3.5e7 it stays at 0.
  for (const float measured : {static_cast<float>(listing.size()),
                               static_cast<float>(listing.size()) * 2.7f, 210.0f, 3.5e7f}) {
    SCOPED_TRACE(measured);
    run::RunSettings settings;
    settings.listinglength = measured;
    std::vector<std::size_t> expected;
    float bytesread = 0;
    for (const std::size_t length : lengths) {
      bytesread = bytesread + static_cast<float>(length + 2);
      // The same single-precision formula as in Update, but worked out after every line. It gives
      // the lengths the bar must show even though Update lets the pass skip lines.
      float cells = std::nearbyint((bytesread * 50.0f + 50.0f) / measured);
      if (cells > 50) cells = 50;
      const auto bar = static_cast<std::size_t>(cells);
      // Repeats are dropped just as Update draws only when the length differs from the last one
      // drawn.
      if (expected.empty() || expected.back() != bar) expected.push_back(bar);
    }
    BarRecorder console;
    ProgressBar bar(console, settings);
    host::TextLineReader lines(listing);
    run::WasteTotals totals;
    // Each Update returns the byte count before which it need not be called again. If that bound
    // were too high, a length would be missed and the recorded bars would differ from the expected
    // ones.
    analysis::EvaluateLines(lines, settings, totals, [&](std::int64_t) { return bar.Update(); });
    EXPECT_EQ(console.bars, expected);
    EXPECT_EQ(settings.barlength, static_cast<float>(expected.back()));
  }
}

}  // namespace
}  // namespace menu
