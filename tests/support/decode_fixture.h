// A prepared call state with a recording host, for the decoder's unit
// tests, and helpers to feed hand-built bit streams to the bit reader.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "archive/call_state.h"
#include "decode/bit_reader.h"
#include "plugin/call_state.h"
#include "support/recording_host.h"

class DecodeFixture : public ::testing::Test {
protected:
    void SetUp() override {
        host.Install();
        ASSERT_TRUE(PrepareCallState());
    }
    void TearDown() override { ReleaseCallState(); }

    // Puts the stream into the bit reader as the comment decoder does.
    void LoadBits(const std::vector<uint8_t>& stream) {
        StartBitsFromMemory(stream.data(), static_cast<uint32_t>(stream.size()));
    }

    RecordingHost host;
};
