// MIDI note input through the binary and the activity readout that falls with every read.
#include <cmath>

#include "ParameterTable.h"
#include "TestSupport.h"

using testing_support::PluginTest;

TEST_F(PluginTest, OnlyNoteOnsWithVelocityRaiseTheActivity) {
    const struct {
        uint8_t status, data1, data2;
        float activity;
    } cases[] = {
        {0x90, 60, 100, 1.0f}, {0x9F, 60, 1, 1.0f},      {0x90, 200, 0x81, 1.0f},
        {0x90, 60, 0, 0.0f},   {0x90, 60, 0x80, 0.0f},   {0x80, 60, 100, 0.0f},
        {0xB0, 7, 100, 0.0f},  {0xFF, 0xFF, 0xFF, 0.0f},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(plugin->sendMidi({{c.status, c.data1, c.data2}}), 1);
        EXPECT_EQ(plugin->getParameter(kMidiActivity), c.activity)
            << std::hex << int(c.status) << " " << int(c.data2);
        for (int read = 0; read < 12; ++read) plugin->getParameter(kMidiActivity);
    }
}

TEST_F(PluginTest, EmptyListsAndOtherEventTypesChangeNothing) {
    EXPECT_EQ(plugin->sendMidi({}), 1);
    EXPECT_EQ(plugin->getParameter(kMidiActivity), 0.0f);

    VstMidiEvent sysex{};
    sysex.type = kVstSysExType;
    sysex.byteSize = sizeof sysex;
    sysex.midiData[0] = char(0x90);
    sysex.midiData[2] = 100;
    VstEvents list{};
    list.numEvents = 1;
    list.events[0] = reinterpret_cast<VstEvent*>(&sysex);
    EXPECT_EQ(plugin->processEvents(&list), 1);
    list.numEvents = -5;
    EXPECT_EQ(plugin->processEvents(&list), 1);
    EXPECT_EQ(plugin->getParameter(kMidiActivity), 0.0f);
}

TEST_F(PluginTest, ActivityFallsByATenthPerReadForTenReads) {
    ASSERT_EQ(plugin->sendMidi({{0x90, 60, 100}, {0x91, 62, 90}}), 1);
    float previous = 2.0f;
    for (int read = 0; read < 12; ++read) {
        const float value = plugin->getParameter(kMidiActivity);
        if (read < 10) {
            EXPECT_NEAR(value, 1.0f - 0.1f * read, 1e-5f) << read;
            EXPECT_LT(value, previous);
        } else {
            EXPECT_EQ(value, 0.0f) << read;
        }
        previous = value;
    }
    // Without reads the value stays up.
    plugin->sendMidi({{0x90, 60, 100}});
    plugin->setProgram(3);
    plugin->resume();
    EXPECT_EQ(plugin->getParameter(kMidiActivity), 1.0f);
}
