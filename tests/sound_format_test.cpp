// What the sound server is handed for each WAVE format that the reader
// lets through, and which of them the output refuses.

#include <pulse/sample.h>

#include <gtest/gtest.h>

#include <optional>

#include "resources/media.h"
#include "runtime/pulse/sound_format.h"
#include "runtime/wave_reader.h"

namespace viewer {
namespace {

// One WAVE format and the sample format device_format must hand over for it. The name also becomes
// the test's parameter name, so it must be a valid identifier and unique in the list.
struct FormatCase {
    const char* name;
    WaveFormat wave;
    std::optional<pa_sample_format_t> handed_over;  // nullopt: refused
};

// Lets gtest print a failing case by its name rather than as the struct's raw bytes.
void PrintTo(const FormatCase& c, std::ostream* out) {
    *out << c.name;
}

class DeviceFormatTest : public testing::TestWithParam<FormatCase> {};

TEST_P(DeviceFormatTest, HandsOverWhatTheServerPlaysAndRefusesTheRest) {
    const FormatCase& c = GetParam();
    const std::optional<DeviceFormat> device = device_format(c.wave);
    // Acceptance and refusal must agree before the fields are compared, since an absent result has
    // no format to read.
    ASSERT_EQ(device.has_value(), c.handed_over.has_value());
    if (!device) return;
    EXPECT_EQ(device->format, *c.handed_over);
    EXPECT_EQ(device->rate, c.wave.frame_rate);
    EXPECT_EQ(device->channels, c.wave.channels);
    // The server library's own check, and the frame size that the frames are cut by.
    EXPECT_TRUE(server_accepts(*device));
    // For a 16-bit stereo format this is 2 channels of 2 bytes, 4 in all.
    EXPECT_EQ(pa_frame_size(&*device), c.wave.bytes_per_frame());
}

// The rate pairs 999/1000 and 192000/192001 pin the accepted range at 1000 to 192000 inclusive.
// Only one or two channels and 8 or 16 bits pass, with 8 bits handed over as unsigned and 16 as
// signed little-endian.
INSTANTIATE_TEST_SUITE_P(
    Formats, DeviceFormatTest,
    testing::Values(FormatCase{"Stereo16At11025", {2, 11025, 16}, PA_SAMPLE_S16LE},
                    FormatCase{"Mono8At8000", {1, 8000, 8}, PA_SAMPLE_U8},
                    FormatCase{"LowestRate", {2, 1000, 16}, PA_SAMPLE_S16LE},
                    FormatCase{"HighestRate", {1, 192000, 16}, PA_SAMPLE_S16LE},
                    FormatCase{"OneHertz", {2, 1, 16}, std::nullopt},
                    FormatCase{"FortyNineHertz", {1, 49, 8}, std::nullopt},
                    FormatCase{"JustBelowTheLowestRate", {2, 999, 16}, std::nullopt},
                    FormatCase{"AboveTheHighestRate", {2, 192001, 16}, std::nullopt},
                    FormatCase{"ThreeChannels", {3, 11025, 16}, std::nullopt},
                    FormatCase{"NoChannel", {0, 11025, 16}, std::nullopt},
                    FormatCase{"TwentyFourBits", {2, 11025, 24}, std::nullopt}),
    [](const testing::TestParamInfo<FormatCase>& info) { return info.param.name; });

// The introductory sound must both read as a WAVE and have a format the output accepts.
TEST(DeviceFormat, TheIntroductorySoundIsPlayed) {
    const std::optional<WaveSound> sound = read_wave(media_item(MediaRole::intro_sound));
    ASSERT_TRUE(sound.has_value());
    EXPECT_TRUE(device_format(sound->format).has_value());
}

}  // namespace
}  // namespace viewer
