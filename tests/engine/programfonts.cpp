// The engine's tests paint and measure with the program's music fonts from
// the first test on, whichever tests run before one or beside it.
#include "support/renderfixtures.h"

#include <gtest/gtest.h>

namespace {

class TEngineFontsEnvironment : public ::testing::Environment {
public:
    void SetUp() override { RegisterTestFonts(); }
};

const ::testing::Environment *const EngineFontsEnvironment =
    ::testing::AddGlobalTestEnvironment(new TEngineFontsEnvironment);

}  // namespace
