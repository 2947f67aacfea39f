// The module through its entry functions, as a host scans and loads it: the factory's and the
// classes' descriptions, the instances it makes, and the processor's buses, arrangements, sample
// sizes, latency and tail.
#include <cstdio>
#include <cstring>
#include <fstream>

#include "Identity.h"
#include "Vst3Fixture.h"

namespace vst3test {
namespace {

using ModuleTest = Vst3Test;

// Questions the module from its factory inwards. The fixture's module hands out the factory and
// makes fresh instances, while its plugin is a ready pair of component and controller, with the
// component's processor interface beside them, for the tests of buses, arrangements and
// processing. What a test takes through queryInterface or creates it must also release, and a
// returned count of 0 shows that no reference is left. Calls that must fail stand beside those
// that must succeed, often with an index just past the end. The dump file test drops the fixture's
// plugin first, because it watches a file that a processor writes.
TEST_F(ModuleTest, TheFactoryNamesTheVendorAndItsTwoClasses) {
    PFactoryInfo info{};
    ASSERT_EQ(module.factory()->getFactoryInfo(&info), kResultOk);
    EXPECT_STREQ(info.vendor, "Velmoran");
    EXPECT_EQ(info.flags, PFactoryInfo::kUnicode);
    ASSERT_EQ(module.factory()->countClasses(), 2);

    // IPluginFactory3 extends the two older factory interfaces, so one pointer reaches all three
    // kinds of class description. The query adds a reference, which the release at the end of the
    // test gives back.
    void* obj = nullptr;
    ASSERT_EQ(module.factory()->queryInterface(IPluginFactory3::iid.bytes, &obj), kResultOk);
    auto* factory = static_cast<IPluginFactory3*>(obj);
    // The rows stand in the factory's index order, processor at 0 and controller at 1; swapping
    // the classes in the factory fails here even if both descriptions stay right.
    const struct {
        Uid cid;
        const char* category;
        const char* name;
        const char* subCategories;
    } classes[] = {
        {processorClass(), "Audio Module Class", "filter", "Fx|Filter|Distortion"},
        {controllerClass(), "Component Controller Class", "filter Controller", ""},
    };
    for (int32_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        // The same class is described three times and the descriptions must agree. Only the wide
        // one holds its name and vendor as 16-bit text, hence text() for those two; its category
        // and subcategories are still 8-bit strings.
        PClassInfo plain{};
        PClassInfo2 two{};
        PClassInfoW wide{};
        ASSERT_EQ(factory->getClassInfo(i, &plain), kResultOk);
        ASSERT_EQ(factory->getClassInfo2(i, &two), kResultOk);
        ASSERT_EQ(factory->getClassInfoUnicode(i, &wide), kResultOk);
        EXPECT_TRUE(sameUid(plain.cid, classes[i].cid.bytes));
        EXPECT_TRUE(sameUid(two.cid, classes[i].cid.bytes));
        EXPECT_TRUE(sameUid(wide.cid, classes[i].cid.bytes));
        EXPECT_EQ(plain.cardinality, PClassInfo::kManyInstances);
        EXPECT_STREQ(plain.category, classes[i].category);
        EXPECT_STREQ(two.category, classes[i].category);
        EXPECT_STREQ(wide.category, classes[i].category);
        EXPECT_STREQ(plain.name, classes[i].name);
        EXPECT_STREQ(two.name, classes[i].name);
        EXPECT_EQ(text(wide.name), classes[i].name);
        EXPECT_STREQ(two.subCategories, classes[i].subCategories);
        EXPECT_STREQ(wide.subCategories, classes[i].subCategories);
        EXPECT_STREQ(two.vendor, "Velmoran");
        EXPECT_EQ(text(wide.vendor), "Velmoran");
        EXPECT_STREQ(two.version, identity::kVersion);
        EXPECT_STREQ(two.sdkVersion, "VST 3.7.14");
        EXPECT_EQ(wide.classFlags, two.classFlags);
    }
    // With two classes, 2 is the first index past the end; -1 fails a factory that checks only the
    // upper bound.
    PClassInfo none{};
    EXPECT_NE(factory->getClassInfo(2, &none), kResultOk);
    EXPECT_NE(factory->getClassInfo(-1, &none), kResultOk);
    factory->release();
}

TEST_F(ModuleTest, TheFactoryMakesItsClassesAsTheInterfacesAskedForAndNothingElse) {
    const Uid stranger = makeUid(0x01234567, 0x89ABCDEF, 0x01234567, 0x89ABCDEF);
    // The pointer starts as its own address, which is not null, so finding null afterwards proves
    // that the refused call cleared it.
    void* obj = &obj;
    EXPECT_NE(module.factory()->createInstance(stranger.bytes, IComponent::iid.bytes, &obj),
              kResultOk);
    EXPECT_EQ(obj, nullptr);
    obj = &obj;
    // Here the class is known and only the interface is wrong: processor and controller are
    // separate classes, so the processor's cannot be had as an edit controller.
    EXPECT_EQ(
        module.factory()->createInstance(processorClass().bytes, IEditController::iid.bytes, &obj),
        kNoInterface);
    EXPECT_EQ(obj, nullptr);

    auto* component = module.create<IComponent>(processorClass());
    ASSERT_NE(component, nullptr);
    // Each successful query adds a reference that is released at once. The last release below
    // returns 0 only if these counts balance.
    for (const Uid* iid : {&FUnknown::iid, &IPluginBase::iid, &IComponent::iid,
                           &IAudioProcessor::iid, &IProcessContextRequirements::iid}) {
        void* found = nullptr;
        EXPECT_EQ(component->queryInterface(iid->bytes, &found), kResultOk);
        ASSERT_NE(found, nullptr);
        static_cast<FUnknown*>(found)->release();
    }
    EXPECT_EQ(component->release(), 0u);

    auto* controller = module.create<IEditController>(controllerClass());
    ASSERT_NE(controller, nullptr);
    for (const Uid* iid :
         {&FUnknown::iid, &IPluginBase::iid, &IEditController::iid, &IUnitInfo::iid}) {
        void* found = nullptr;
        EXPECT_EQ(controller->queryInterface(iid->bytes, &found), kResultOk);
        ASSERT_NE(found, nullptr);
        static_cast<FUnknown*>(found)->release();
    }
    // Starts non-null for the same reason as obj above: a refused query has to reset it.
    void* none = &none;
    EXPECT_EQ(controller->queryInterface(IAudioProcessor::iid.bytes, &none), kNoInterface);
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(controller->release(), 0u);
}

TEST_F(ModuleTest, TheProcessorNamesItsController) {
    // A host reads this id from the component to learn which class to create as its controller, so
    // it must equal the id the factory lists.
    TUID named;
    ASSERT_EQ(plugin->component->getControllerClassId(named), kResultOk);
    EXPECT_TRUE(sameUid(named, controllerClass().bytes));
}

TEST_F(ModuleTest, OneStereoBusEachWayAndOneEventInput) {
    IComponent& c = *plugin->component;
    EXPECT_EQ(c.getBusCount(kAudio, kInput), 1);
    EXPECT_EQ(c.getBusCount(kAudio, kOutput), 1);
    EXPECT_EQ(c.getBusCount(kEvent, kInput), 1);
    EXPECT_EQ(c.getBusCount(kEvent, kOutput), 0);
    // The channel count of an event bus is of note channels, not of audio channels.
    const struct {
        MediaType type;
        BusDirection dir;
        int32_t channels;
    } buses[] = {{kAudio, kInput, 2}, {kAudio, kOutput, 2}, {kEvent, kInput, 16}};
    for (const auto& b : buses) {
        BusInfo info{};
        ASSERT_EQ(c.getBusInfo(b.type, b.dir, 0, info), kResultOk);
        EXPECT_EQ(info.mediaType, b.type);
        EXPECT_EQ(info.direction, b.dir);
        EXPECT_EQ(info.channelCount, b.channels);
        EXPECT_EQ(info.busType, kMain);
        EXPECT_EQ(info.flags, BusInfo::kDefaultActive);
        EXPECT_FALSE(text(info.name).empty());
        EXPECT_EQ(c.activateBus(b.type, b.dir, 0, 1), kResultOk);
    }
    // Index 1 is the first past the single audio bus. There is no event output at all, so there
    // even index 0 is refused.
    BusInfo info{};
    EXPECT_NE(c.getBusInfo(kAudio, kInput, 1, info), kResultOk);
    EXPECT_NE(c.getBusInfo(kEvent, kOutput, 0, info), kResultOk);
    EXPECT_NE(c.activateBus(kAudio, kOutput, 1, 1), kResultOk);
}

TEST_F(ModuleTest, OnlyStereoInAndOutIsTaken) {
    IAudioProcessor& p = *plugin->processor;
    SpeakerArrangement stereo = SpeakerArr::kStereo, mono = SpeakerArr::kMono;
    SpeakerArrangement pair[2] = {SpeakerArr::kStereo, SpeakerArr::kStereo};
    EXPECT_EQ(p.setBusArrangements(&stereo, 1, &stereo, 1), kResultTrue);
    EXPECT_EQ(p.setBusArrangements(&mono, 1, &mono, 1), kResultFalse);
    EXPECT_EQ(p.setBusArrangements(&mono, 1, &stereo, 1), kResultFalse);
    EXPECT_EQ(p.setBusArrangements(&stereo, 1, &mono, 1), kResultFalse);
    // The number of buses counts as well as their layout: two inputs are refused although both are
    // stereo, and so is a call with no input.
    EXPECT_EQ(p.setBusArrangements(pair, 2, &stereo, 1), kResultFalse);
    EXPECT_EQ(p.setBusArrangements(nullptr, 0, &stereo, 1), kResultFalse);
    for (BusDirection dir : {kInput, kOutput}) {
        // Starts at 0, which is not stereo, so the value compared below must have come from the
        // call.
        SpeakerArrangement arr = 0;
        ASSERT_EQ(p.getBusArrangement(dir, 0, arr), kResultOk);
        EXPECT_EQ(arr, SpeakerArr::kStereo) << "what the host reads back after a refusal";
        EXPECT_NE(p.getBusArrangement(dir, 1, arr), kResultOk);
    }
}

TEST_F(ModuleTest, ThirtyTwoBitSamplesOnlyNoLatencyAndNoTail) {
    IAudioProcessor& p = *plugin->processor;
    EXPECT_EQ(p.canProcessSampleSize(kSample32), kResultTrue);
    EXPECT_EQ(p.canProcessSampleSize(kSample64), kResultFalse);
    // Each of the three setups has a single bad field, the sample size, the block length or the
    // rate, so a refusal can only be due to that field.
    ProcessSetup doubles{kRealtime, kSample64, 512, 44100.0};
    EXPECT_NE(p.setupProcessing(doubles), kResultOk);
    ProcessSetup noBlock{kRealtime, kSample32, 0, 44100.0};
    EXPECT_NE(p.setupProcessing(noBlock), kResultOk);
    ProcessSetup noRate{kRealtime, kSample32, 512, 0.0};
    EXPECT_NE(p.setupProcessing(noRate), kResultOk);
    EXPECT_EQ(p.getLatencySamples(), 0u);
    EXPECT_EQ(p.getTailSamples(), 0u);

    // Processing is started first, so that the refusal below is about the sample size and not
    // about an instance that is not running.
    ASSERT_TRUE(plugin->start());
    double left[64] = {}, right[64] = {};
    double* channels[2] = {left, right};
    AudioBusBuffers bus{};
    bus.numChannels = 2;
    bus.channelBuffers64 = channels;
    ProcessData data{};
    data.symbolicSampleSize = kSample64;
    data.numSamples = 64;
    data.numInputs = data.numOutputs = 1;
    // One bus serves as input and output, as when a host processes in place.
    data.inputs = data.outputs = &bus;
    EXPECT_NE(p.process(data), kResultOk);
    for (double s : left) EXPECT_EQ(s, 0.0) << "nothing written as doubles";
}

TEST_F(ModuleTest, ThePositionTheTempoTheSignatureAndTheTransportAreWhatItNeeds) {
    void* obj = nullptr;
    ASSERT_EQ(plugin->component->queryInterface(IProcessContextRequirements::iid.bytes, &obj),
              kResultOk);
    auto* requirements = static_cast<IProcessContextRequirements*>(obj);
    using R = IProcessContextRequirements;
    // The whole mask is compared, so a flag too many fails just as a missing one does.
    EXPECT_EQ(requirements->getProcessContextRequirements(),
              R::kNeedProjectTimeMusic | R::kNeedBarPositionMusic | R::kNeedTempo |
                  R::kNeedTimeSignature | R::kNeedTransportState);
    requirements->release();
}

// The processor's effect is the one the user hears and writes the dump file; the controller's
// only shows values. An effect that has a place for its file writes it while it is made (program
// 0 sets kSync) and at the latest when it goes.
TEST_F(ModuleTest, OnlyTheProcessorsEffectWritesTheDumpFile) {
    const std::string dump = state.path() + "/brakvane/output.txt";
    // The fixture's own processor has to go before the file is removed; destroyed later, it could
    // write the file again and the controller would be blamed.
    plugin.reset();
    std::remove(dump.c_str());
    auto* controller = module.create<IEditController>(controllerClass());
    ASSERT_NE(controller, nullptr);
    ASSERT_EQ(controller->initialize(nullptr), kResultOk);
    controller->terminate();
    // The count of 0 means the controller is gone before the file is looked for, so a write on its
    // way out would be noticed too.
    EXPECT_EQ(controller->release(), 0u);
    EXPECT_FALSE(std::ifstream(dump)) << "the controller's effect wrote the file";

    // The counter-check: a processor made and ended the same way, without any audio, does leave
    // the file. It shows that the path is the right one and that the absence above means
    // something.
    auto* component = module.create<IComponent>(processorClass());
    ASSERT_NE(component, nullptr);
    ASSERT_EQ(component->initialize(nullptr), kResultOk);
    component->terminate();
    EXPECT_EQ(component->release(), 0u);
    EXPECT_NE(testing_support::readFile(dump).find("envelope ="), std::string::npos);
}

}  // namespace
}  // namespace vst3test
