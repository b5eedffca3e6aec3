// Replays every input kept from fuzzing (a small corpus per target and each
// input that once broke a property) through the same target code.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "targets.h"

namespace {

// The name is both the directory below fuzz that holds the inputs and the test's name suffix, so
// it must be unique and keep to letters, digits and underscores.
struct Target {
    const char* name;
    int (*run)(const uint8_t*, size_t);
};

class FuzzRegression : public ::testing::TestWithParam<Target> {};

TEST_P(FuzzRegression, KeptInputsRunCleanly) {
    std::filesystem::path dir = std::filesystem::path(ACE_TEST_DATA_DIR) / "fuzz" / GetParam().name;
    // Stops here if the directory is absent, since the iterator below would throw.
    ASSERT_TRUE(std::filesystem::is_directory(dir)) << dir;
    int inputs = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        std::ifstream file(entry.path(), std::ios::binary);
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        SCOPED_TRACE(entry.path().filename().string());
        // An empty file arrives as size 0 with a pointer that may be null.
        EXPECT_EQ(0, GetParam().run(bytes.data(), bytes.size()));
        ++inputs;
    }
    // Without this, an empty directory would pass with nothing replayed.
    EXPECT_GT(inputs, 0);
}

INSTANTIATE_TEST_SUITE_P(Targets, FuzzRegression,
                         ::testing::Values(Target{"listing", FuzzListing}, Target{"extract", FuzzExtract},
                                           Target{"comment", FuzzComment}, Target{"decoder", FuzzDecoder},
                                           Target{"forms", FuzzForms}),
                         [](const auto& target) { return std::string(target.param.name); });

} // namespace
