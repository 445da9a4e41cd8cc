#pragma once
// Golden files: a recording of the recording surface, or a rendered picture,
// compared with an expected file under tests/<subsystem>/data/ (the test
// program's SONAVIA_TEST_DATA). The expected files are committed and reviewed
// like code. With SONAVIA_UPDATE_GOLDEN=1 in the environment the comparisons
// write the expected files from the run instead, and pass.
//
//   EXPECT_TRUE(MatchesGoldenText(recording.Text(), SONAVIA_TEST_DATA "/buttons.txt"));
//
// On a mismatch or a missing file the run's result is also written to the
// temporary folder (sonavia-golden/), and the message names it.
#include <gtest/gtest.h>

#include <string>

class QImage;

// The text against the expected file, line by line; a mismatch shows the
// first differing lines with their numbers.
::testing::AssertionResult MatchesGoldenText(const std::string &actual, const std::string &expectedPath);

// The picture against an expected PNG of the same size. A pixel differs when
// one of its channels (alpha included) differs by more than tolerance, which
// allows for antialiasing; a mismatch shows the box of the differing pixels
// and their number.
::testing::AssertionResult MatchesGoldenImage(const QImage &actual, const std::string &expectedPath,
                                              int tolerance = 24);

// True when SONAVIA_UPDATE_GOLDEN asks for the expected files to be written.
bool UpdatingGoldenFiles();
