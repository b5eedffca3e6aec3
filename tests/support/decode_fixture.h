// A prepared call state and decoder of the test's own with a recording
// host, for the decoder's unit tests, and a helper to feed hand-built bit
// streams to the bit reader.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "decode/bit_reader.h"
#include "support/recording_host.h"
#include "support/test_call.h"

class DecodeFixture : public ::testing::Test {
protected:
    void SetUp() override {
        host.Install();
        ASSERT_TRUE(state.Prepare());
    }
    void TearDown() override { state.Release(); }

    // Starts the bit reader on the stream's first kStartBytes bytes from
    // memory, as the comment decoder starts it on a comment; nothing
    // follows them at a refill.
    void LoadBits(const std::vector<uint8_t>& stream) {
        const uint32_t size = static_cast<uint32_t>(stream.size());
        memory = MemorySource{stream.data(), size < kStartBytes ? size : kStartBytes};
        StartBits(reader, call.bitBuffer, FromMemory(memory));
    }

    RecordingHost host;
    TestCall state;
    CallState& call = state.call;
    Decoder& decoder = state.decoder;
    BitReader& reader = decoder.bits;
    MemorySource memory{};
};
