// The host's own VST 3 objects as a plug-in uses them: the memory stream states travel in, the
// parameter changes of a block, messages, and the texts across the boundary.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Vst3Objects.h"

namespace {

using vst3host::MemoryStream;
using vst3host::ParameterChanges;

TEST(Vst3MemoryStreamTest, ReadsWritesAndSeeksAsAFileDoes) {
    MemoryStream s;
    char text[] = "abcdef";
    int32_t n = -1;
    ASSERT_EQ(s.write(text, 6, &n), vst3::kResultOk);
    EXPECT_EQ(n, 6);
    int64_t at = -1;
    const struct {
        int64_t pos;
        int32_t mode;
        vst3::tresult answer;
        int64_t lands;
    } seeks[] = {
        {2, vst3::IBStream::kIBSeekSet, vst3::kResultOk, 2},
        {1, vst3::IBStream::kIBSeekCur, vst3::kResultOk, 3},
        {-1, vst3::IBStream::kIBSeekEnd, vst3::kResultOk, 5},
        {-7, vst3::IBStream::kIBSeekEnd, vst3::kInvalidArgument, 5},  // before the start
        {0, 7, vst3::kInvalidArgument, 5},                            // no such mode
        {10, vst3::IBStream::kIBSeekSet, vst3::kResultOk, 10},        // past the end
    };
    for (const auto& k : seeks) {
        EXPECT_EQ(s.seek(k.pos, k.mode, nullptr), k.answer) << k.pos << " " << k.mode;
        EXPECT_EQ(s.tell(&at), vst3::kResultOk);
        EXPECT_EQ(at, k.lands) << k.pos << " " << k.mode;
    }
    char buffer[8] = {};
    EXPECT_EQ(s.read(buffer, 8, &n), vst3::kResultOk);  // nothing past the end
    EXPECT_EQ(n, 0);
    EXPECT_EQ(s.write(text, 1, &n), vst3::kResultOk);  // fills the gap
    EXPECT_EQ(s.bytes(), (std::vector<uint8_t>{'a', 'b', 'c', 'd', 'e', 'f', 0, 0, 0, 0, 'a'}));
    s.seek(4, vst3::IBStream::kIBSeekSet, nullptr);
    EXPECT_EQ(s.read(buffer, 8, &n), vst3::kResultOk);
    EXPECT_EQ(n, 7);
    EXPECT_EQ(s.read(buffer, -1, &n), vst3::kInvalidArgument);
    int64_t size = 0;
    EXPECT_EQ(s.getStreamSize(size), vst3::kResultOk);
    EXPECT_EQ(size, 11);

    // Both interfaces from the same object, each with a reference of its own.
    auto sizeable = vst3host::query<vst3::ISizeableStream>(static_cast<vst3::IBStream*>(&s));
    ASSERT_TRUE(sizeable);
    EXPECT_EQ(s.references(), 2u);
    sizeable.reset();
    EXPECT_EQ(s.references(), 1u);
    EXPECT_FALSE(vst3host::query<vst3::IEventList>(static_cast<vst3::IBStream*>(&s)));
}

TEST(Vst3ParameterChangesTest, KeepPointsInOffsetOrderWithinTheirRoom) {
    ParameterChanges changes(2, 4);
    EXPECT_TRUE(changes.add(7, 300, 0.3));
    EXPECT_TRUE(changes.add(7, 100, 0.1));
    EXPECT_TRUE(changes.add(7, 300, 0.35));  // the same offset again replaces
    EXPECT_TRUE(changes.add(9, 0, 1.0));
    EXPECT_FALSE(changes.add(11, 0, 1.0));  // room for two parameters
    ASSERT_EQ(changes.getParameterCount(), 2);
    vst3::IParamValueQueue* q = changes.getParameterData(0);
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q->getParameterId(), 7u);
    ASSERT_EQ(q->getPointCount(), 2);
    int32_t offset = -1;
    double value = -1.0;
    EXPECT_EQ(q->getPoint(0, offset, value), vst3::kResultOk);
    EXPECT_EQ(offset, 100);
    EXPECT_EQ(value, 0.1);
    EXPECT_EQ(q->getPoint(1, offset, value), vst3::kResultOk);
    EXPECT_EQ(offset, 300);
    EXPECT_EQ(value, 0.35);
    EXPECT_EQ(q->getPoint(2, offset, value), vst3::kInvalidArgument);
    for (int32_t k = 0; k < 2; ++k) EXPECT_TRUE(changes.add(7, k, 0.0));
    EXPECT_FALSE(changes.add(7, 50, 0.0));  // room for four points
    EXPECT_EQ(changes.getParameterData(2), nullptr);
    changes.clear();
    EXPECT_EQ(changes.getParameterCount(), 0);
    int32_t index = -1;
    EXPECT_NE(changes.addParameterData(7, index), nullptr);
    EXPECT_EQ(changes.getParameterData(0)->getPointCount(), 0);  // a fresh queue again
}

TEST(Vst3MessageTest, CarriesItsIdAndAttributesOfEachKind) {
    auto message = vst3host::Ref<vst3host::Message>::adopt(new vst3host::Message);
    message->setMessageID("state");
    EXPECT_STREQ(message->getMessageID(), "state");
    vst3::IAttributeList* a = message->getAttributes();
    const uint8_t blob[3] = {1, 2, 3};
    EXPECT_EQ(a->setInt("n", -5), vst3::kResultOk);
    EXPECT_EQ(a->setFloat("x", 0.25), vst3::kResultOk);
    EXPECT_EQ(a->setString("s", u"name"), vst3::kResultOk);
    EXPECT_EQ(a->setBinary("b", blob, 3), vst3::kResultOk);
    int64_t n = 0;
    double x = 0;
    vst3::TChar s[3] = {};
    const void* data = nullptr;
    uint32_t size = 0;
    EXPECT_EQ(a->getInt("n", n), vst3::kResultOk);
    EXPECT_EQ(n, -5);
    EXPECT_EQ(a->getFloat("x", x), vst3::kResultOk);
    EXPECT_EQ(x, 0.25);
    EXPECT_EQ(a->getString("s", s, sizeof s), vst3::kResultOk);  // cut to the room given
    EXPECT_EQ(std::u16string(s), u"na");
    EXPECT_EQ(a->getBinary("b", data, size), vst3::kResultOk);
    EXPECT_EQ(std::vector<uint8_t>(static_cast<const uint8_t*>(data),
                                   static_cast<const uint8_t*>(data) + size),
              std::vector<uint8_t>(blob, blob + 3));
    EXPECT_EQ(a->getInt("x", n), vst3::kResultFalse);  // another kind
    EXPECT_EQ(a->getFloat("missing", x), vst3::kResultFalse);
}

TEST(Vst3TextTest, UtfSixteenAndEightBothWays) {
    const struct {
        std::u16string wide;
        std::string narrow;
    } cases[] = {
        {u"Gain", "Gain"},
        {u"\u00b5s \u2192 dB", "\xc2\xb5s \xe2\x86\x92 dB"},
        {u"\U0001d11e", "\xf0\x9d\x84\x9e"},  // a surrogate pair
    };
    for (const auto& c : cases) {
        EXPECT_EQ(vst3host::toUtf8(c.wide.c_str(), 128), c.narrow);
        vst3::String128 out{};
        vst3host::toUtf16(c.narrow, out, 128);
        EXPECT_EQ(std::u16string(out), c.wide);
    }
    const vst3::TChar lone[] = {u'a', 0xD800, u'b', 0};
    EXPECT_EQ(vst3host::toUtf8(lone, 128),
              "a\xef\xbf\xbd"
              "b");
    vst3::TChar small[3];
    vst3host::toUtf16("abcdef", small, 3);  // cut, and terminated
    EXPECT_EQ(std::u16string(small), u"ab");
}

}  // namespace
